#pragma once
// Runs another program: an absolute path and an argument vector, never a shell, so no text of
// an argument is ever read as a command.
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

// Starts the program (absolute path) and leaves it running on its own: a session of its own, no
// descriptor of ours inherited, never a child we must wait for (viewers and browsers outlive us).
// True once it is running; false when it could not be started (missing, not executable).
bool StartDetachedProgram(const std::filesystem::path& program, const std::vector<std::string>& args);

// The absolute path of the first executable file of that name in the folders of $PATH, as a
// shell would find it; empty when none has it (or the name holds a '/').
std::filesystem::path FindProgramOnPath(const std::string& name);

}  // namespace platform::sys
