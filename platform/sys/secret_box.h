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

// `bound` is authenticated with the text but not stored in it: a sealed text opens only with the
// same `bound` (the name of the field it was sealed for), so it cannot be moved to another field
// unnoticed. Texts sealed without one open only without one.
//
//   auto sealed = SealText(password, "pass");
//   OpenSealedText(*sealed, "pass");  // the password
//   OpenSealedText(*sealed, "key");   // nothing
//
// Nothing when no key can be had (no data folder, an unusable key file).
std::optional<std::string> SealText(std::string_view plain, std::string_view bound = {});
// Nothing when the key is missing, or the text is not one sealed with it and `bound`, unchanged.
std::optional<std::string> OpenSealedText(std::string_view sealed, std::string_view bound = {});
// Where the key lives for the current user data folder.
std::filesystem::path SecretKeyPath();

}  // namespace platform::sys
