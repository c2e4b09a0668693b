#pragma once
// What kestrava's arguments ask for. A switch is one whole argument, compared without regard to
// case ("/install", "/INSTALL"); an argument that only holds one inside it, such as a path
// through an "installs" folder, is no switch. Other arguments are ignored.
//
//   const CommandLine commandLine = ReadCommandLine(ArgumentsOf(argc, argv));
//   if (commandLine.install) ...
#include <string>
#include <vector>

struct CommandLine {
    bool install = false;    // "/install": put the virtual devices in place, then end
    bool benchmark = false;  // "/benchmark": the start-up that bench/e2e measures
    // "/benchmark-live-only": the same start-up with the channels alone (no recording, no reader
    // of the virtual camera); sets `benchmark` too.
    bool benchmarkLiveOnly = false;
};

CommandLine ReadCommandLine(const std::vector<std::string>& arguments);

// The arguments after the program's name.
std::vector<std::string> ArgumentsOf(int argc, char** argv);
