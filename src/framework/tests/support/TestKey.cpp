/*
 * Writes a generated or given key file into a temporary folder and points HARLO_KEY_FILE at it
 * until destruction, when the earlier state of the variable returns.
 */
#include "framework/tests/support/TestKey.h"

#include <QFile>

#include <cstdint>

namespace harlo {

namespace {

// Small generator so a variant always gives the same key; these keys protect nothing.
class Draw {
public:
    // Adding 1 keeps variant 0 from starting at state zero.
    explicit Draw(int variant) : state_(0x9E3779B97F4A7C15ULL * (variant + 1)) {}
    std::uint8_t Next() {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        // Takes the top byte, because the low bits of such a generator repeat after short periods.
        return static_cast<std::uint8_t>(state_ >> 56);
    }

private:
    std::uint64_t state_;
};

}  // namespace

// Gives three lines: two of 64 hex digits and a token of 80 characters.
QByteArray TestKey::Content(int variant) {
    Draw draw(variant);
    QByteArray key;
    QByteArray iv;
    for (int i = 0; i < 32; ++i) key.append(static_cast<char>(draw.Next()));
    for (int i = 0; i < 32; ++i) iv.append(static_cast<char>(draw.Next()));
    // Each character falls in 0x21 to 0x7E, so no space or line break can split the token.
    QByteArray token;
    while (token.size() < 80) token.append(static_cast<char>(0x21 + draw.Next() % 94));
    return key.toHex() + '\n' + iv.toHex() + '\n' + token + '\n';
}

TestKey::TestKey(int variant) : TestKey(Content(variant)) {}

TestKey::TestKey(const QByteArray& content) {
    hadPrevious_ = qEnvironmentVariableIsSet("HARLO_KEY_FILE");
    previous_ = qgetenv("HARLO_KEY_FILE");
    if (!dir_.isValid()) return;
    path_ = dir_.filePath(QStringLiteral("harlo.key"));
    QFile file(path_);
    valid_ = file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
    file.close();
    qputenv("HARLO_KEY_FILE", path_.toLocal8Bit());
}

TestKey::~TestKey() {
    if (hadPrevious_)
        qputenv("HARLO_KEY_FILE", previous_);
    else
        qunsetenv("HARLO_KEY_FILE");
}

}  // namespace harlo
