#pragma once

#include <QByteArray>
#include <QSaveFile>
#include <QString>

namespace harlo {

// Writes all bytes into an open QSaveFile and renames it over the target. QSaveFile::commit
// alone does not notice a short write in its final flush (a full disk, a file-size limit) and
// would install the cut file, so every step is checked and a failure cancels the write; the old
// file then stays as it was. On failure the device's error text goes to *error when given.
bool WriteAndCommit(QSaveFile& file, const QByteArray& bytes, QString* error = nullptr);

}  // namespace harlo
