#pragma once

#include <QObject>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QVariant>

namespace harlo {

// Relative templates go into the per-process folder `proc_temp_dir`, read anew for each object.
QString PlaceInProcessTempDir(const QString& fileTemplate);

class TemporaryFile : public QTemporaryFile {
    Q_OBJECT
public:
    explicit TemporaryFile(const QString& fileTemplate, QObject* parent = nullptr);
    explicit TemporaryFile(QObject* parent = nullptr);
};

// A folder under `proc_temp_dir`, removed with its contents when this object goes.
class TemporaryDir : public QObject {
    Q_OBJECT
public:
    explicit TemporaryDir(QObject* parent = nullptr);

    bool isValid() const { return dir_.isValid(); }
    QString path() const { return dir_.path(); }
    QTemporaryDir& dir() { return dir_; }

private:
    QTemporaryDir dir_;
};

}  // namespace harlo
