#include "app/RunFiles.h"

#include <QFile>
#include <QFileInfo>

#include <unistd.h>
#include <atomic>
#include <cstring>

namespace harlo {

namespace {

constexpr int kMaxRunFiles = 32;
constexpr std::size_t kMaxPath = 4096;

// Paths in buffers the signal handler reads without allocation; a slot counts once `noted` is
// set, after its path is complete.
char runFiles[kMaxRunFiles][kMaxPath];
std::atomic<bool> noted[kMaxRunFiles];

QByteArray Encoded(const QString& path) {
    return QFile::encodeName(QFileInfo(path).absoluteFilePath());
}

}  // namespace

void NoteRunFile(const QString& path) {
    const QByteArray encoded = Encoded(path);
    if (encoded.isEmpty() || encoded.size() >= static_cast<int>(kMaxPath)) return;
    for (int slot = 0; slot < kMaxRunFiles; ++slot) {
        if (noted[slot].load()) continue;
        std::memcpy(runFiles[slot], encoded.constData(), static_cast<std::size_t>(encoded.size()));
        runFiles[slot][encoded.size()] = '\0';
        noted[slot].store(true);
        return;
    }
}

bool IsRunFile(const QString& path) {
    const QByteArray encoded = Encoded(path);
    for (int slot = 0; slot < kMaxRunFiles; ++slot)
        if (noted[slot].load() && encoded == runFiles[slot]) return true;
    return false;
}

void RemoveRunFiles() {
    for (int slot = 0; slot < kMaxRunFiles; ++slot) {
        if (!noted[slot].load()) continue;
        noted[slot].store(false);
        QFile::remove(QFile::decodeName(runFiles[slot]));
    }
}

void RemoveRunFilesOnSignal() {
    for (int slot = 0; slot < kMaxRunFiles; ++slot)
        if (noted[slot].load()) ::unlink(runFiles[slot]);
}

}  // namespace harlo
