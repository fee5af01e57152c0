#pragma once

#include <QString>

#include <string>

namespace harlo {

// The installation's cipher settings: key and IV value (32 bytes each, held in the key file as
// 64 hexadecimal digits) and the caller token (80 printable ASCII characters). They live only in
// the key file named by HARLO_KEY_FILE, else <program folder>/../etc/harlo.key, and are read
// again for every use; nothing is cached and nothing is ever logged but the file's path.
class CipherKey {
public:
    static constexpr int kKeyBytes = 32;
    static constexpr int kIvBytes = 32;
    static constexpr int kTokenLength = 80;

    // Reads and checks the key file; a failure leaves the values empty and explains in error().
    static CipherKey Load();
    // Where the key file is looked for; empty when neither the variable nor a program is there.
    static QString FilePath();

    bool isValid() const { return error_.isEmpty(); }
    // What is wrong with the key file, for the callers to report; empty when it is usable.
    const QString& error() const { return error_; }
    const std::string& key() const { return key_; }
    const std::string& iv() const { return iv_; }
    const std::string& token() const { return token_; }

private:
    CipherKey() = default;

    QString error_;
    std::string key_;
    std::string iv_;
    std::string token_;
};

// The key file problem as one line of text, empty when the key file is usable.
QString CipherKeyProblem();

}  // namespace harlo
