#include "project/protected_text.h"

#include "app/core/kv_except.h"
#include "platform/sys/secret_box.h"

namespace kestrava {

std::string ProtectText(std::string_view plain) {
    if (plain.empty()) return {};
    std::optional<std::string> sealed = platform::sys::SealText(plain);
    if (!sealed) throw CKVExcept("Failed to protect stream credentials");
    return std::string(kProtectedMark) + *sealed;
}

std::string UnprotectText(std::string_view value) {
    if (value.substr(0, kProtectedMark.size()) != kProtectedMark) return std::string(value);
    return platform::sys::OpenSealedText(value.substr(kProtectedMark.size())).value_or(std::string());
}

}  // namespace kestrava
