/*
 * Turns a secret into marked, sealed text for the project file and back again, choosing by the
 * mark how a value is opened.
 */
#include "project/protected_text.h"

#include "base/kv_except.h"
#include "platform/sys/secret_box.h"

namespace kestrava {

std::string ProtectText(std::string_view plain, std::string_view field) {
    if (plain.empty()) return {};
    std::optional<std::string> sealed = platform::sys::SealText(plain, field);
    if (!sealed) throw CKVExcept("Failed to protect stream credentials");
    return std::string(kProtectedMark) + *sealed;
}

std::string UnprotectText(std::string_view value, std::string_view field) {
    const auto open = [value](std::string_view mark, std::string_view bound) {
        return platform::sys::OpenSealedText(value.substr(mark.size()), bound).value_or(std::string());
    };
    // The mark also decides the binding: values under the unbound mark were sealed without a
    // field, so they must be opened with an empty one.
    if (value.starts_with(kProtectedMark)) return open(kProtectedMark, field);
    if (value.starts_with(kUnboundProtectedMark)) return open(kUnboundProtectedMark, {});
    return std::string(value);
}

}  // namespace kestrava
