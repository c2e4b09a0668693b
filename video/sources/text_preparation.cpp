/*
 * Turns the stored text into what is shown: an empty text becomes the placeholder, then one pass
 * over the code points raises letters as caps asks, and the result is encoded again.
 */
#include "video/sources/text_preparation.h"

#include "platform/gfx/unicode_case.h"

namespace vcapture {

using platform::gfx::IsAlphabetic;
using platform::gfx::ToUpperCase;

std::string PrepareText(std::string_view utf8, int32_t caps) {
    if (utf8.empty()) utf8 = kTextPlaceholder;
    if (caps != kCapsEveryWord && caps != kCapsSentence) return std::string(utf8);
    std::u32string characters = platform::gfx::DecodeUtf8(utf8);
    bool capitaliseNext = true;
    for (size_t i = 0; i < characters.size(); ++i) {
        char32_t& c = characters[i];
        if (caps == kCapsEveryWord) {
            if (IsAlphabetic(c) && (i == 0 || characters[i - 1] == U' ')) c = ToUpperCase(c);
            continue;
        }
        // The flag waits across anything that is not a letter: "hi. 2 go" becomes "Hi. 2 Go".
        if (capitaliseNext && IsAlphabetic(c)) {
            c = ToUpperCase(c);
            capitaliseNext = false;
        }
        if (c == U'\n' || c == U'\r' || c == U'!' || c == U'.' || c == U'?') capitaliseNext = true;
    }
    return platform::gfx::EncodeUtf8(characters);
}

}  // namespace vcapture
