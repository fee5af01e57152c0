#include "framework/SaveFileWrite.h"

#include <QFile>
#include <QFileInfo>

namespace harlo {

bool WriteAndCommit(QSaveFile& file, const QByteArray& bytes, QString* error) {
    if (file.write(bytes) == bytes.size() && file.flush() && file.commit()) return true;
    if (error) *error = file.errorString();
    file.cancelWriting();
    return false;
}

bool CopyFileSafely(const QString& source, const QString& target, QString* error) {
    QFile in(source);
    if (QFileInfo(source).isDir() || !in.open(QIODevice::ReadOnly)) {
        if (error)
            *error =
                QFileInfo(source).isDir() ? QStringLiteral("Is a directory") : in.errorString();
        return false;
    }
    const QByteArray bytes = in.readAll();
    if (in.error() != QFileDevice::NoError) {
        if (error) *error = in.errorString();
        return false;
    }
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly)) {
        if (error) *error = out.errorString();
        return false;
    }
    return WriteAndCommit(out, bytes, error);
}

bool SameFile(const QString& a, const QString& b) {
    const QString first = QFileInfo(a).canonicalFilePath();
    return !first.isEmpty() && first == QFileInfo(b).canonicalFilePath();
}

}  // namespace harlo
