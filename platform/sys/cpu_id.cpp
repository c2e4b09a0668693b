/*
 * Tests ECX bit 31 of CPUID leaf 1; answers false when the leaf or an x86 processor is missing.
 */
#include "platform/sys/cpu_id.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace platform::sys {

bool HypervisorPresent() {
#if defined(__x86_64__) || defined(__i386__)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid_count(1, 0, &eax, &ebx, &ecx, &edx)) return false;
    return (ecx & (1u << 31)) != 0;
#else
    return false;
#endif
}

}  // namespace platform::sys
