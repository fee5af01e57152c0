#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

namespace harlo {
namespace testing_support {

// A small `.ami` file that parses and passes the checks: reserved parameters, a gain range in
// unit intervals, a list and a corner parameter.
inline const char kSampleAmi[] = R"ami((sample_rx
 (Reserved_Parameters
  (AMI_Version (Usage Info) (Type String) (Default "5.1"))
  (Init_Returns_Impulse (Usage Info) (Type Boolean) (Default True))
  (GetWave_Exists (Usage Info) (Type Boolean) (Default True)))
 (Model_Specific
  (gain (Usage In) (Type UI) (Range 0.5 0.1 0.9) (Description "Gain of the first stage"))
  (mode (Usage In) (Type String) (List "slow" "fast" "auto") (Default "fast"))
  (peaking (Usage In) (Type Float) (Corner 3 2 4))))
)ami";

// Writes the sample as `name` into `folder`; false when it cannot be written.
inline bool WriteSampleAmi(const QString& folder, const QString& name) {
    QFile file(QDir(folder).filePath(name));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    return file.write(kSampleAmi) == qint64(sizeof(kSampleAmi) - 1);
}

}  // namespace testing_support
}  // namespace harlo
