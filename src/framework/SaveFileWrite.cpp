#include "framework/SaveFileWrite.h"

namespace harlo {

bool WriteAndCommit(QSaveFile& file, const QByteArray& bytes, QString* error) {
    if (file.write(bytes) == bytes.size() && file.flush() && file.commit()) return true;
    if (error) *error = file.errorString();
    file.cancelWriting();
    return false;
}

}  // namespace harlo
