#pragma once
// Secrets in the project file. A protected value is the mark followed by the text sealed for
// the current user (platform/sys/secret_box.h); any value without the mark is plain text, so
// older files stay readable. A marked value that does not open (another user, another computer,
// a changed file) reads as empty: it is never taken for plain text.
#include <string>
#include <string_view>

namespace kestrava {

inline constexpr std::string_view kProtectedMark = "kvsealed:1:";

// The protected form; empty stays empty. Throws CKVExcept when the text cannot be sealed, so a
// secret is never written in the clear.
std::string ProtectText(std::string_view plain);
std::string UnprotectText(std::string_view value);

}  // namespace kestrava
