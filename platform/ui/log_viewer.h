#pragma once
// Shows the program's log file to the user: in a terminal that follows it as it grows
// ("x-terminal-emulator -e tail -f <log>"), else in the user's default application for it
// (xdg-open, unless it reports within 2 s that it found none), else a box that tells the path. Both programs are found on $PATH and started by
// argument vector through the shell interface (shell.h), never through a shell, so any path
// reaches them unchanged. GUI thread (the box is modal).
#include <filesystem>

namespace platform::ui {

enum class LogViewer { kTerminal, kDefaultApplication, kBox };

LogViewer ShowLogViewer(const std::filesystem::path& log);

}  // namespace platform::ui
