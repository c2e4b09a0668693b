#pragma once
// What XML allows in names and character data, and the escaping the writer applies.
#include <string>
#include <string_view>

namespace kestrava::xml {

// A name without prefix (XML 1.0 NameStartChar followed by NameChars, no ':').
bool IsValidName(std::string_view name);
// A name with or without one prefix ("prefix:name", each part a valid name).
bool IsValidQualifiedName(std::string_view name);
// Appends the text escaped for element content (in an attribute value when `attribute`);
// false when it is not valid UTF-8 or holds a character XML forbids (nothing is appended then).
bool AppendEscaped(std::string& out, std::string_view text, bool attribute);

}  // namespace kestrava::xml
