/*
 * Answers version and error-text questions without logging. Versions travel as one packed 64-bit
 * number, built from the program's own version constants and unpacked again for display. Error
 * codes are reduced to a Win32 code, mapped to an errno and then worded by the C library.
 */
#include "base/system_helpers.h"

#include <locale.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "kestrava_version.h"
#include "platform/sys/folders.h"
#include "platform/sys/format.h"

namespace {

// Win32 error codes as the result codes carry them, and the errno they stand for.
int ErrnoOfWin32Code(uint32_t code) {
    switch (code) {
        case 2:    // file not found
        case 3: return ENOENT;  // path not found
        case 5: return EACCES;
        case 8: return ENOMEM;
        case 32: return EBUSY;  // sharing violation
        case 80: return EEXIST;
        case 112: return ENOSPC;
        default: return 0;
    }
}

}  // namespace

uint64_t PackFileVersion(uint16_t major, uint16_t minor, uint16_t build, uint16_t revision) {
    return uint64_t{major} | uint64_t{minor} << 16 | uint64_t{build} << 32 | uint64_t{revision} << 48;
}

uint64_t GetFileVersion(const char* path) {
    std::filesystem::path self = platform::sys::ExecutablePath();
    if (self.empty()) return 0;
    if (path) {
        std::error_code ec;
        // Compares the files themselves, not the spelling of the paths, so a link to the
        // executable matches too. A path that cannot be examined gives 0.
        if (!std::filesystem::equivalent(path, self, ec) || ec) return 0;
    }
    return PackFileVersion(KV_VERSION_MAJOR, KV_VERSION_MINOR, KV_VERSION_BUILD, KV_VERSION_REVISION);
}

std::string FileVersionText(uint64_t version) {
    return platform::sys::Format("%u.%u.%u", static_cast<unsigned>(version & 0xFFFF),
                                 static_cast<unsigned>(version >> 16 & 0xFFFF),
                                 static_cast<unsigned>(version >> 32 & 0xFFFF));
}

std::string FormatErrorText(uint32_t code) {
    if (code == 0) return {};
    if (code == 0x80004005u) return "Unspecified error\r\n";
    // 0x80070005 becomes 5, which maps to EACCES; a plain 5 takes the same route.
    uint32_t win32 = (code & 0xFFFF0000u) == 0x80070000u ? code & 0xFFFFu : code;
    int error = ErrnoOfWin32Code(win32);
    if (error == 0) return {};
    // Created once and kept for the whole run; the "C" locale keeps the message independent of the
    // user's language.
    static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return std::string(strerror_l(error, c)) + "\r\n";
}
