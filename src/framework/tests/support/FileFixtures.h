#pragma once

#include <QByteArray>
#include <QString>

#include <sys/resource.h>

namespace harlo {

// Small file helpers shared by the file tests.
bool WriteBytes(const QString& path, const QByteArray& bytes);
QByteArray FileBytes(const QString& path);

// Lowers the file-size limit of this process while it lives, so writes beyond it fail with
// EFBIG even for root (who passes any permission check); SIGXFSZ is ignored meanwhile.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*savedHandler_)(int) = nullptr;
};

}  // namespace harlo
