// Shared set-up of the framework's libFuzzer targets: a Qt core application, a private folder
// the inputs are written into, HOME inside it, and a throw-away cipher key named by
// HARLO_KEY_FILE. Each target includes this once.
#pragma once

#include "framework/Logger.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <memory>

namespace harlo::fuzz {

inline QTemporaryDir* gFolder = nullptr;

inline void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(bytes);
}

inline void SetUp(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    gFolder = new QTemporaryDir();  // lives for the whole run
    qputenv("HOME", gFolder->path().toLocal8Bit());
    // 64 hex digits of key, 64 of IV and an 80-character token: a fixed, throw-away key.
    const QByteArray key = QByteArray(64, 'a') + "\n" + QByteArray(64, 'b') + "\n" +
                           QByteArray(80, 'c') + "\n";
    const QString keyPath = gFolder->filePath("fuzz.key");
    WriteBytes(keyPath, key);
    QFile::setPermissions(keyPath, QFile::ReadOwner | QFile::WriteOwner);
    qputenv("HARLO_KEY_FILE", keyPath.toLocal8Bit());
}

inline QByteArray Bytes(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<int>(size));
}

// Reader messages are noise here.
inline std::shared_ptr<Logger> Quiet() {
    static auto logger = std::make_shared<DevNullLogger>();
    return logger;
}

}  // namespace harlo::fuzz
