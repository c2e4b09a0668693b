/*
 * Makes the time stamp used in output file names and opens the folder that holds them, logging a
 * failure instead of reporting it to the caller.
 */
#include "app/commands/output_files.h"

#include <ctime>

#include "base/logfile.h"
#include "platform/ui/shell.h"

namespace kestrava {

std::string LocalTimeDigits() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // Fourteen digits and the terminating zero.
    char text[15] = {};
    std::strftime(text, sizeof text, "%Y%m%d%H%M%S", &local);
    return text;
}

void OpenOutputFolder(const std::string& folder) {
    if (platform::ui::OpenFolder(folder) != platform::ui::ShellResult::kOpened)
        g_logfile.PrintA("Cannot open the folder \"%s\"", folder.c_str());
}

}  // namespace kestrava
