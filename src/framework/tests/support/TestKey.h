#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace harlo {

// A throw-away cipher key file for tests: written into a temporary folder and named by
// HARLO_KEY_FILE while the object lives; the previous value of the variable comes back after.
// Keys of the same variant are equal, so tests can encipher under one key and read under another.
class TestKey {
public:
    explicit TestKey(int variant = 0);
    // A key file with exactly this content, e.g. a malformed one.
    explicit TestKey(const QByteArray& content);
    ~TestKey();
    TestKey(const TestKey&) = delete;
    TestKey& operator=(const TestKey&) = delete;

    const QString& path() const { return path_; }
    bool isValid() const { return valid_; }

    // Key line, IV line and token line of a well-formed key file of this variant.
    static QByteArray Content(int variant);

private:
    QTemporaryDir dir_;
    QString path_;
    bool valid_ = false;
    bool hadPrevious_ = false;
    QByteArray previous_;
};

}  // namespace harlo
