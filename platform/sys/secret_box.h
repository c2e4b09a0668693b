#pragma once
// Texts sealed for the current user: AES-256-GCM under a random 256-bit key kept in the user
// data folder in a file only the user may read ("secret.key", 0600, created on first use).
// A sealed text is base64 of nonce, cipher text and tag; it opens only with the same key and
// only when it is authentic. Plain texts and keys are never logged.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform::sys {

// Nothing when no key can be had (no data folder, an unusable key file).
std::optional<std::string> SealText(std::string_view plain);
// Nothing when the key is missing or the text is not one sealed with it, unchanged.
std::optional<std::string> OpenSealedText(std::string_view sealed);
// Where the key lives for the current user data folder.
std::filesystem::path SecretKeyPath();

}  // namespace platform::sys
