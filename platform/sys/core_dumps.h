#pragma once
// Crash dumps of a process that holds stream keys and passwords in the clear once they are opened.
// Dumps are off unless the user asks for them with KESTRAVA_CORE_DUMPS=1 in the environment (a
// developer chasing a crash): a core file or a crash collector would otherwise keep every secret
// the program had open. Off also means no other process of the same user may attach a debugger.
namespace platform::sys {

inline constexpr const char* kCoreDumpsVariable = "KESTRAVA_CORE_DUMPS";

// Call first thing in main, before any secret is read. True when dumps are now off.
bool KeepSecretsOutOfCoreDumps();

}  // namespace platform::sys
