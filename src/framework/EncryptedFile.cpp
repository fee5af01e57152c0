#include "framework/EncryptedFile.h"

#include "framework/CipherKey.h"
#include "framework/FileCipher.h"
#include "framework/RegularFileRead.h"
#include "framework/SaveFileWrite.h"

#include <QFile>

namespace harlo {

namespace {

QString FromUtf8(const std::string& path) {
    return QString::fromUtf8(path.data(), static_cast<int>(path.size()));
}

// Compares every byte even after a difference, so the time taken does not tell how much of a
// wrong token was right.
bool SameToken(const std::string& given, const std::string& expected) {
    if (expected.empty() || given.size() != expected.size()) return false;
    unsigned char diff = 0;
    for (size_t i = 0; i < given.size(); ++i)
        diff |= static_cast<unsigned char>(given[i] ^ expected[i]);
    return diff == 0;
}

}  // namespace

CipherBuffer ReadFileBytes(const std::string& path) {
    if (path.empty()) return {};
    // Refuses a FIFO, a device or a file past the size limit instead of waiting on it or
    // filling the memory; the readers say which it was.
    const RegularFileRead read = ReadRegularFile(FromUtf8(path), kMaxDocumentBytes);
    return read.ok() ? CipherBuffer(read.bytes) : CipherBuffer();
}

CipherBuffer ReadEncryptedFile(const std::string& path, const std::string& token) {
    if (!SameToken(token, CallerToken())) return {};
    const CipherBuffer cipherText = ReadFileBytes(path);
    if (cipherText.isEmpty()) return {};
    return FileCipher().Decrypt(cipherText);
}

bool WriteEncryptedFile(const std::string& plainText, const std::string& path,
                        std::string* fileError) {
    if (plainText.empty() || path.empty()) return false;
    const CipherBuffer cipherText = FileCipher().Encrypt(CipherBuffer(plainText));
    if (cipherText.isEmpty()) return false;
    const QByteArray bytes = cipherText.toByteArray();
    if (bytes.isEmpty()) return false;
    // Written beside the target and renamed over it, so a failed write keeps the old file.
    QString error;
    const bool written = WriteFileWhole(FromUtf8(path), bytes, &error);
    if (!written && fileError) *fileError = error.toStdString();
    return written;
}

bool CanDecryptFile(const std::string& path, const std::string& token) {
    try {
        return !ReadEncryptedFile(path, token).isEmpty();
    } catch (const std::exception&) {
        return false;
    }
}

std::string CallerToken() {
    return CipherKey::Load().token();
}

}  // namespace harlo
