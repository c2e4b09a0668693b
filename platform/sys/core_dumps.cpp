#include "platform/sys/core_dumps.h"

#include <sys/prctl.h>
#include <sys/resource.h>

#include <cstdlib>
#include <cstring>

namespace platform::sys {

bool KeepSecretsOutOfCoreDumps() {
    const char* asked = std::getenv(kCoreDumpsVariable);
    if (asked != nullptr && std::strcmp(asked, "1") == 0) return false;
    // Not dumpable stops the kernel before it writes a core or hands one to a collector, whatever
    // the core limit; the limit is lowered as well for children that exec and become dumpable.
    const rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
    return prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
}

}  // namespace platform::sys
