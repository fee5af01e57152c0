#pragma once

#include "framework/IStepResponceFile.h"
#include "framework/LoggableObject.h"

#include <memory>

namespace harlo {

// Chooses the step-response reader by the file's suffix ("csv" or "tr0") and forwards to it.
class StepResponceFile : public IStepResponceFile, public LoggableObject {
public:
    // Throws std::invalid_argument when a non-empty path has no supported suffix.
    StepResponceFile(std::shared_ptr<Logger> logger, const QString& path);

    bool SetFile(const QString& path) override;
    bool Parse(bool flag, ParseCallback callback) override;
    bool ParseHeader(bool flag, ParseCallback callback) override;
    bool IsInvalid() override;
    bool IsEmpty() override;
    QString FileName() override;
    int ColumnCount() override;
    int SampleCount() override;
    QStringList SignalNames() override;
    QList<double> Times() override;
    QList<double> Column(int index) override;
    QList<QPointF> DecimatedCurve(int column, int points, double* firstX, double* lastX,
                                  double* minY, double* maxY) override;

private:
    std::shared_ptr<IStepResponceFile> reader_;
    QString path_;  // absolute, native separators
};

}  // namespace harlo
