#pragma once

#include <QString>
#include <QTemporaryDir>

namespace harlo {

// An installation folder holding only the converter, a script that starts the stand-in
// converter program; named by HARLO_INSTALL_DIR while the object lives.
class ConverterInstall {
public:
    ConverterInstall();
    ~ConverterInstall();
    ConverterInstall(const ConverterInstall&) = delete;
    ConverterInstall& operator=(const ConverterInstall&) = delete;

    bool isValid() const { return valid_; }
    const QString& path() const { return root_; }

private:
    QTemporaryDir dir_;
    QString root_;
    bool valid_ = false;
    bool hadPrevious_ = false;
    QByteArray previous_;
};

}  // namespace harlo
