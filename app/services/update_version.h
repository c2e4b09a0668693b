#pragma once
// The version the update server offers: three numbers read from its version text, and the text
// rebuilt from them, which alone goes into addresses, file names, the registry and the log.
//
//   if (const auto offered = ParseUpdateVersion(" 10.3.0\n")) offered->Text();  // "10.3.0"
#include <cstdint>
#include <optional>
#include <string>

namespace kestrava {

struct UpdateVersion {
    int major = 0;
    int minor = 0;
    int build = 0;

    // "major.minor.build" in decimal.
    std::string Text() const;
    // Major first, then minor, then build.
    auto operator<=>(const UpdateVersion&) const = default;
};

// Leading blanks, then three numbers 0..65535 (the range of a file version's parts) joined by
// points; whatever follows the third number is ignored. Anything else (a sign, a missing
// number, a number out of range) gives none.
std::optional<UpdateVersion> ParseUpdateVersion(const std::string& text);

// Major, minor and build of a packed file version (GetFileVersion); the revision takes no part.
UpdateVersion UpdateVersionOf(uint64_t fileVersion);

}  // namespace kestrava
