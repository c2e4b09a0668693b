#include "platform/ui/log_viewer.h"

#include "platform/sys/run_program.h"
#include "platform/ui/message_box.h"
#include "platform/ui/shell.h"

namespace platform::ui {

namespace {

bool StartFromPath(const char* name, std::vector<std::string> args) {
    const std::filesystem::path program = sys::FindProgramOnPath(name);
    return !program.empty() && GetShell().Start({program, std::move(args)});
}

}  // namespace

LogViewer ShowLogViewer(const std::filesystem::path& log) {
    const std::string path = log.string();
    if (StartFromPath("x-terminal-emulator", {"-e", "tail", "-f", path})) return LogViewer::kTerminal;
    if (StartFromPath("xdg-open", {path})) return LogViewer::kDefaultApplication;
    MessageBox(kNoWindow, "Couldn't open log viewer. Please open this file manually:\n" + path, "Kestrava",
               MB_ICONERROR);
    return LogViewer::kBox;
}

}  // namespace platform::ui
