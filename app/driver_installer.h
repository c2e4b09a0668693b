#pragma once
// Puts the virtual camera and the virtual microphone in place ("/install" on the command line):
// the device tool beside the executable first removes every device of the product, then installs
// both drivers, each after the previous command has ended.
#include <filesystem>
#include <string>
#include <vector>

// The device tool: "kestrava-devcon" beside the executable; KESTRAVA_DEVCON (an absolute path)
// names another one.
std::filesystem::path DevconPath();

// The three argument vectors in the order they run, with the driver packages below `exeFolder`.
std::vector<std::vector<std::string>> DriverInstallCommands(const std::filesystem::path& exeFolder);

// Runs the program with the arguments and waits for it; true when it was started and its exit
// status could be read (the status itself is not examined).
bool RunCommandLine(const std::filesystem::path& program, const std::vector<std::string>& args);

// Runs the three commands; the result of the last one. When it could not be run, shows
// "Error installing Kestrava virtual video driver".
bool InstallDrivers();
