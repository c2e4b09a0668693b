#pragma once
// The running kernel's version numbers (the major and minor parts of its release text).

namespace platform::sys {

struct OsVersion {
    int major = 0;
    int minor = 0;
};

OsVersion GetOsVersion();

}  // namespace platform::sys
