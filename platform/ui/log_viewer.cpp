#include "platform/ui/log_viewer.h"

#include "platform/sys/run_program.h"
#include "platform/ui/message_box.h"
#include "platform/ui/shell.h"

namespace platform::ui {

namespace {

// How long xdg-open may take to say it found nothing to open the log with; a viewer it keeps
// running (it waits for some) holds the box back that long.
constexpr uint32_t kLauncherWatchMs = 2000;

bool StartFromPath(const char* name, std::vector<std::string> args, uint32_t failureWatchMs = 0) {
    const std::filesystem::path program = sys::FindProgramOnPath(name);
    return !program.empty() && GetShell().Start({program, std::move(args), failureWatchMs});
}

}  // namespace

LogViewer ShowLogViewer(const std::filesystem::path& log) {
    const std::string path = log.string();
    if (StartFromPath("x-terminal-emulator", {"-e", "tail", "-f", path})) return LogViewer::kTerminal;
    // xdg-open starts whenever it exists; it fails afterwards when nothing opens the file.
    if (StartFromPath("xdg-open", {path}, kLauncherWatchMs)) return LogViewer::kDefaultApplication;
    MessageBox(kNoWindow, "Couldn't open log viewer. Please open this file manually:\n" + path, "Kestrava",
               MB_ICONERROR);
    return LogViewer::kBox;
}

}  // namespace platform::ui
