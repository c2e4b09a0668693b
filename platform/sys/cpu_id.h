#pragma once
// What the processor says about the machine it runs on.

namespace platform::sys {

// True when CPUID leaf 1 reports a hypervisor (ECX bit 31): the program runs in a virtual
// machine. False on processors without CPUID.
bool HypervisorPresent();

}  // namespace platform::sys
