#pragma once
// Messages meant for a developer watching the program, not for the log or the user (what a
// debugger's output window would show). They go to standard error unless a receiver is
// installed; tests install one to read them. Safe from any thread.
//
//   platform::sys::DebugOutput("Error opening the file! \n");
//   platform::sys::SetDebugOutputReceiver([&](const std::string& text) { seen.push_back(text); });
#include <functional>
#include <string>

namespace platform::sys {

using DebugOutputReceiver = std::function<void(const std::string& text)>;

// Hands the text, unchanged, to the receiver (standard error by default).
void DebugOutput(const std::string& text);
// Installs a receiver; an empty one restores standard error. A message being delivered while
// the receiver is replaced still reaches the old one.
void SetDebugOutputReceiver(DebugOutputReceiver receiver);

}  // namespace platform::sys
