#pragma once
// Text helpers. All text is UTF-8 in std::string; UTF-16 exists only where a format fixes the
// bytes (hashes over UTF-16LE, the plug-in ABI).
#include <cstddef>
#include <string>
#include <string_view>

// UTF-8 to UTF-16; empty when the input is empty or not valid UTF-8.
std::u16string MultiByteToWideString(std::string_view text);
std::u16string MultiByteToWideStringZ(const char* text);
// UTF-16 to UTF-8; empty when the input is empty or holds an unpaired surrogate.
std::string WideStringToMultiByte(std::u16string_view text);
std::string WideStringToMultiByteZ(const char16_t* text);
// UTF-8 to std::wstring (one code point a wchar_t) and back, for records that carry wide text.
// Nothing is lost but damage: an ill-formed byte, or a wchar_t that is no code point, becomes
// U+FFFD.
std::wstring MultiByteToWString(std::string_view text);
std::string WStringToMultiByte(std::wstring_view text);

// Fills the text with a new lower-case UUID; leaves it unchanged when none can be made.
void NewUuidString(std::string& text);

// Decodes "+" and "%xx" escapes the way the chat protocol writes them.
std::string UrlDecode(std::string_view text);

// The text itself up to 20 characters, else its first 20 characters and "...".
std::string ShortenText(std::string_view text);

namespace text {
bool IsValidUtf8(std::string_view text);
// Every byte that does not start a well-formed UTF-8 sequence becomes "?".
std::string SanitizeUtf8(std::string_view text);
size_t CountCodePoints(std::string_view text);
// Cuts after at most maxCodePoints characters, never inside a character.
void TruncateCodePoints(std::string& text, size_t maxCodePoints);
// Cuts to at most maxBytes bytes, never inside a character.
void TruncateBytes(std::string& text, size_t maxBytes);
// Lower-case of ASCII letters only; other bytes stay.
std::string AsciiLower(std::string_view text);
bool EqualsIgnoreCase(std::string_view a, std::string_view b);
}  // namespace text
