/*
 * Wraps OpenSSL's block coder for whole buffers, sizing the output beforehand and correcting the
 * decoder's length for padding.
 */
#include "platform/sys/base64.h"

#include <openssl/evp.h>

#include <climits>

namespace platform::sys {

std::string Base64Encode(const std::vector<unsigned char>& bytes) {
    // Keeps the encoded length, 4 characters for every 3 bytes, within the int that OpenSSL takes
    // and returns.
    if (bytes.size() > INT_MAX / 4 * 3) return {};
    std::string text(4 * ((bytes.size() + 2) / 3), '\0');
    // The terminating NUL that OpenSSL adds lands on the string's own terminator.
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), bytes.data(),
                                  static_cast<int>(bytes.size()));
    text.resize(static_cast<size_t>(n));
    return text;
}

std::optional<std::vector<unsigned char>> Base64Decode(std::string_view text) {
    if (text.empty() || text.size() % 4 != 0 || text.size() > INT_MAX) return std::nullopt;
    std::vector<unsigned char> bytes(text.size() / 4 * 3);
    const int n = EVP_DecodeBlock(bytes.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                  static_cast<int>(text.size()));
    if (n < 0) return std::nullopt;
    // The decoder counts the padding's zero bytes as data.
    const size_t padding = text.back() == '=' ? (text[text.size() - 2] == '=' ? 2 : 1) : 0;
    // Keeps the unsigned subtraction from wrapping. "TQ==" decodes to 3 bytes, of which 2 are
    // padding, so 1 remains.
    if (static_cast<size_t>(n) < padding) return std::nullopt;
    bytes.resize(static_cast<size_t>(n) - padding);
    return bytes;
}

}  // namespace platform::sys
