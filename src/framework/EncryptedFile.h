#pragma once

#include "framework/CipherBuffer.h"

#include <string>

namespace harlo {

// Whole-file encryption: the file is nothing but AES-256-CBC cipher text with PKCS#7 padding,
// so n plain bytes make 16 * (n / 16 + 1) file bytes. Paths are UTF-8. None of these log or
// throw; a failure is an empty buffer or false, and the readers and writers word the message.

// The whole file, or an empty buffer (empty path, unreadable or empty file).
CipherBuffer ReadFileBytes(const std::string& path);

// The deciphered file. A token other than CallerToken() gives an empty buffer without touching
// the file.
CipherBuffer ReadEncryptedFile(const std::string& path, const std::string& token);

// Enciphers plainText and replaces the file with it; the old file survives any failure. Does not
// create folders. False for an empty text. When the file itself could not be written, the
// system's reason goes to *fileError when given (left empty for a cipher failure).
bool WriteEncryptedFile(const std::string& plainText, const std::string& path,
                        std::string* fileError = nullptr);

// True when ReadEncryptedFile with the same arguments gives a non-empty buffer.
bool CanDecryptFile(const std::string& path, const std::string& token);

// The token the readers present; empty when the key file is unusable.
std::string CallerToken();

}  // namespace harlo
