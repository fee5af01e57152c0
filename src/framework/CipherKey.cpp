/*
 * Finds the key file, reads it and turns its three lines into key, IV and token. Load() stops at
 * the first problem and puts it in the result's error text; the values are set only after all
 * three lines have passed their checks. CipherKeyProblem() runs the same load and keeps only that
 * text.
 */
#include "framework/CipherKey.h"

#include "framework/RegularFileRead.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cryptopp/filters.h>
#include <cryptopp/hex.h>

#include <cctype>

namespace harlo {

namespace {

// The cast matters: isxdigit() is undefined for negative values, which a plain char above 0x7F can
// have.
bool IsHexDigits(const QByteArray& line, int count) {
    if (line.size() != count) return false;
    for (char c : line) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

bool IsPrintableAscii(const QByteArray& line, int count) {
    if (line.size() != count) return false;
    for (char c : line) {
        if (c < 0x20 || c > 0x7E) return false;
    }
    return true;
}

// The source pumps all its input in its constructor, and the chain owns the filters passed to it,
// so nothing is deleted here. The decoder skips characters that are not hexadecimal, so
// IsHexDigits() must run first.
std::string DecodeHex(const QByteArray& digits) {
    std::string bytes;
    CryptoPP::StringSource source(reinterpret_cast<const CryptoPP::byte*>(digits.constData()),
                                  static_cast<size_t>(digits.size()), true,
                                  new CryptoPP::HexDecoder(new CryptoPP::StringSink(bytes)));
    return bytes;
}

}  // namespace

// The variable wins even when its file does not exist. Otherwise a program in /opt/harlo/bin looks
// for /opt/harlo/etc/harlo.key.
QString CipherKey::FilePath() {
    const QString fromEnv = qEnvironmentVariable("HARLO_KEY_FILE");
    if (!fromEnv.isEmpty()) return fromEnv;
    // Without an application object there is no program folder to look in.
    if (!QCoreApplication::instance()) return {};
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../etc/harlo.key");
}

CipherKey CipherKey::Load() {
    CipherKey result;
    const QString path = FilePath();
    if (path.isEmpty()) {
        result.error_ = QStringLiteral(
            "Cipher key file unknown: HARLO_KEY_FILE is not set and there is no program folder");
        return result;
    }
    const QString shown = QDir::toNativeSeparators(path);
    if (!QFile::exists(path)) {
        result.error_ = QStringLiteral("Cipher key file not found: %1").arg(shown);
        return result;
    }
    // A key file is three short lines; anything larger is not one, and a FIFO or a device in
    // its place would hold every reader up.
    const RegularFileRead read = ReadRegularFile(path, kMaxKeyFileBytes);
    if (!read.ok()) {
        result.error_ =
            QStringLiteral("Cipher key file can not be read: %1: %2").arg(shown, read.problem);
        return result;
    }
    const QByteArray& content = read.bytes;
    // Accepts both line endings and drops empty lines at the end; an empty line further up still
    // counts.
    QList<QByteArray> lines = content.split('\n');
    for (QByteArray& line : lines) {
        if (line.endsWith('\r')) line.chop(1);
    }
    while (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();

    // Only the path is filled in here; %2 stays open for the reason given by the branch below.
    const QString malformed = QStringLiteral("Cipher key file %1 is malformed: %2").arg(shown);
    if (lines.size() != 3) {
        result.error_ = malformed.arg(QStringLiteral("it must hold exactly three lines"));
    } else if (!IsHexDigits(lines[0], 2 * kKeyBytes)) {
        result.error_ = malformed.arg(QStringLiteral("line 1 must hold 64 hexadecimal digits"));
    } else if (!IsHexDigits(lines[1], 2 * kIvBytes)) {
        result.error_ = malformed.arg(QStringLiteral("line 2 must hold 64 hexadecimal digits"));
    } else if (!IsPrintableAscii(lines[2], kTokenLength)) {
        result.error_ =
            malformed.arg(QStringLiteral("line 3 must hold 80 printable ASCII characters"));
    } else {
        result.key_ = DecodeHex(lines[0]);
        result.iv_ = DecodeHex(lines[1]);
        result.token_ = lines[2].toStdString();
    }
    return result;
}

QString CipherKeyProblem() {
    return CipherKey::Load().error();
}

}  // namespace harlo
