/*
 * Builds exception messages from printf-style arguments, with each formatted message passing
 * through Limit before it is stored.
 */
#include "base/kv_except.h"

#include <cstdarg>

#include "base/text.h"
#include "platform/sys/format.h"

namespace {

std::string Limit(std::string text) {
    // Invalid bytes are replaced first, so that the cut below counts code points in valid UTF-8.
    text = text::SanitizeUtf8(text);
    text::TruncateCodePoints(text, CKVExcept::kMaxLength);
    return text;
}

}  // namespace

CKVExcept::CKVExcept(const char* format, ...) {
    va_list args;
    va_start(args, format);
    text_ = Limit(platform::sys::FormatV(format, args));
    va_end(args);
}

CKVExcept CKVExcept::CKVExceptA(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = platform::sys::FormatV(format, args);
    va_end(args);
    // Limits bytes before Limit counts characters: text of two-byte characters keeps at most 512
    // here, but 1024 through the constructor.
    text::TruncateBytes(text, kMaxLength);
    CKVExcept e;
    e.text_ = Limit(std::move(text));
    return e;
}

CKVExcept CKVExcept::CKVExceptAt(int line, const char* file, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = platform::sys::FormatV(format, args);
    va_end(args);
    // Appended before the limit is applied, so a long message pushes the location out.
    if (file) text += platform::sys::Format("\nFile: %s\nLine: %d", file, line);
    CKVExcept e;
    e.text_ = Limit(std::move(text));
    return e;
}
