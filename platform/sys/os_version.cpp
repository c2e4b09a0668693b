/*
 * Parses the kernel release text: "6.8.0-45-generic" gives 6 and 8, and unread parts stay 0.
 */
#include "platform/sys/os_version.h"

#include <sys/utsname.h>

#include <cstdio>

namespace platform::sys {

OsVersion GetOsVersion() {
    OsVersion version;
    utsname name{};
    if (uname(&name) == 0) std::sscanf(name.release, "%d.%d", &version.major, &version.minor);
    return version;
}

}  // namespace platform::sys
