/*
 * Runs whole buffers through AES in CBC mode with the key and IV loaded once in the constructor.
 * The three operations differ in direction, padding and input length, and share one helper that
 * turns unusable settings or a cipher error into an empty buffer. Every call builds a new mode
 * object from the IV, so calls do not affect one another.
 */
#include "framework/FileCipher.h"

#include "framework/CipherKey.h"

#include <cryptopp/aes.h>
#include <cryptopp/filters.h>
#include <cryptopp/modes.h>

#include <algorithm>

namespace harlo {

namespace {

constexpr size_t kBlock = CryptoPP::AES::BLOCKSIZE;

template <typename Mode>
CipherBuffer RunFilter(const std::string& key, const std::string& iv, const CipherBuffer& input,
                       size_t reserve,
                       CryptoPP::BlockPaddingSchemeDef::BlockPaddingScheme padding =
                           CryptoPP::BlockPaddingSchemeDef::PKCS_PADDING) {
    // The key must be exactly 32 bytes. A longer IV is accepted, but only its first 16 bytes are
    // used.
    if (input.isEmpty() || key.size() != CryptoPP::AES::MAX_KEYLENGTH || iv.size() < kBlock)
        return {};
    try {
        Mode mode;
        mode.SetKeyWithIV(reinterpret_cast<const CryptoPP::byte*>(key.data()), key.size(),
                          reinterpret_cast<const CryptoPP::byte*>(iv.data()), kBlock);
        std::string output;
        output.reserve(reserve);
        // The flag true pushes all input through during construction, so output is complete on the
        // next line. The source owns the attached filter and sink, hence the bare new.
        CryptoPP::StringSource source(input.data(), static_cast<size_t>(input.length()), true,
                                      new CryptoPP::StreamTransformationFilter(
                                          mode, new CryptoPP::StringSink(output), padding));
        return CipherBuffer(output);
    } catch (const CryptoPP::Exception&) {
        // Not whole blocks, or padding that does not check out: not our cipher text.
        return {};
    }
}

}  // namespace

FileCipher::FileCipher() {
    const CipherKey settings = CipherKey::Load();
    key_ = settings.key();
    iv_ = settings.iv();
}

CipherBuffer FileCipher::Decrypt(const CipherBuffer& cipherText) const {
    return RunFilter<CryptoPP::CBC_Mode<CryptoPP::AES>::Decryption>(
        key_, iv_, cipherText, static_cast<size_t>(2 * cipherText.length()));
}

CipherBuffer FileCipher::DecryptHead(const CipherBuffer& cipherText, int blocks) const {
    // Rounds down to whole blocks: 40 bytes with a limit of 4 give 2 blocks, or 32 bytes.
    const int whole = std::min<int>(blocks, static_cast<int>(cipherText.length() / kBlock));
    if (whole <= 0) return {};
    const std::string head(reinterpret_cast<const char*>(cipherText.data()),
                           static_cast<size_t>(whole) * kBlock);
    return RunFilter<CryptoPP::CBC_Mode<CryptoPP::AES>::Decryption>(
        key_, iv_, CipherBuffer(head), head.size(), CryptoPP::BlockPaddingSchemeDef::NO_PADDING);
}

CipherBuffer FileCipher::Encrypt(const CipherBuffer& plainBytes) const {
    // Padding adds 1 to 16 bytes, so one extra block is always enough room: 16 plain bytes become
    // 32.
    return RunFilter<CryptoPP::CBC_Mode<CryptoPP::AES>::Encryption>(
        key_, iv_, plainBytes, static_cast<size_t>(plainBytes.length() + kBlock));
}

}  // namespace harlo
