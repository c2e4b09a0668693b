#pragma once
// Secrets in the project file. A protected value is a mark followed by the text sealed for the
// current user (platform/sys/secret_box.h) and bound to the attribute that holds it, so a sealed
// stream key pasted into the password attribute does not open there. Values sealed by older
// versions (the first mark, not bound to a field) still open in any field; they are bound when
// next saved. Any value without a mark is plain text, so older files stay readable. A marked value
// that does not open (another user, another computer, a changed file, another field) reads as
// empty: it is never taken for plain text.
#include <string>
#include <string_view>

namespace kestrava {

inline constexpr std::string_view kProtectedMark = "kvsealed:2:";
inline constexpr std::string_view kUnboundProtectedMark = "kvsealed:1:";

// The protected form of the value of attribute `field`; empty stays empty. Throws CKVExcept when
// the text cannot be sealed, so a secret is never written in the clear.
std::string ProtectText(std::string_view plain, std::string_view field);
std::string UnprotectText(std::string_view value, std::string_view field);

}  // namespace kestrava
