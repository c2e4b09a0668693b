#pragma once
// Runs another program and waits for it: an absolute path and an argument vector, never a shell,
// so no text of an argument is ever read as a command.
#include <filesystem>
#include <string>
#include <vector>

namespace platform::sys {

// Starts the program (absolute path) with the arguments, the caller's environment and folder,
// waits without time-out for it to end and
// puts its exit status in *exitCode when given. False when it could not be started or its status
// could not be read; a program that ran and failed still counts as run.
bool RunProgramAndWait(const std::filesystem::path& program, const std::vector<std::string>& args,
                       int* exitCode = nullptr);

}  // namespace platform::sys
