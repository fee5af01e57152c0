#pragma once

#include "framework/CipherBuffer.h"

#include <string>

namespace harlo {

// AES-256-CBC with PKCS#7 padding over whole buffers. Made for one read or write and dropped;
// key and IV value come from the installation's key file (CipherKey) each time. When that file
// is unusable both operations give an empty buffer; CipherKeyProblem() tells why.
class FileCipher {
public:
    FileCipher();
    FileCipher(const FileCipher&) = delete;
    FileCipher& operator=(const FileCipher&) = delete;

    CipherBuffer Decrypt(const CipherBuffer& cipherText) const;
    CipherBuffer Encrypt(const CipherBuffer& plainBytes) const;
    // The first whole blocks (at most `blocks`) deciphered without the padding check: tells a
    // file of this key that was cut short from one of another key. Empty under 16 bytes.
    CipherBuffer DecryptHead(const CipherBuffer& cipherText, int blocks) const;

private:
    std::string key_;
    std::string iv_;
};

}  // namespace harlo
