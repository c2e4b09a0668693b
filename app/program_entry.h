#pragma once
// The program's entry: the driver-install mode or a normal run of the application object, the
// start banner, and the last-resort handler that turns anything thrown into a log line and a
// message box.
#include <cstdint>
#include <functional>
#include <string>

#include "app/command_line.h"

namespace kestrava {
class CApp;
}

// "v1.0.0 x64 beta" for a packed file version 1.0.0.x.
std::string StartBannerText(uint64_t version);
// "Kestrava starting: ..." with the running executable's version.
void LogStartBanner();

// Runs the program for the command line and returns the exit code. `runApp` builds the
// application object, runs it and destroys it, returning Run's result.
int KestravaMain(const CommandLine& commandLine, const std::function<int()>& runApp);
