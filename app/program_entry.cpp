/*
 * Carries the process from the parsed command line to its exit code. KestravaMain either installs
 * the drivers and returns, or prepares library loading, logs the banner and calls runApp inside
 * the handlers that report exceptions. Both ways end by stopping the GUI thread if it is running.
 */
#include "app/program_entry.h"

#include <opencv2/core.hpp>

#include "app/driver_installer.h"
#include "app/libs_loader.h"
#include "base/app_folders.h"
#include "base/kv_except.h"
#include "base/logfile.h"
#include "base/system_helpers.h"
#include "platform/sys/file_size_signal.h"
#include "platform/sys/format.h"
#include "platform/ui/gui_thread.h"
#include "platform/ui/message_box.h"

namespace {

constexpr uint32_t kGuiStopMs = 3000;

void ShowException(const std::string& text) {
    platform::ui::MessageBox(platform::ui::kNoWindow, text, "Kestrava exception", platform::ui::MB_ICONERROR);
}

// The window system goes down before the process ends: Qt cannot be torn down under a running
// GUI thread.
void StopWindowSystem() {
    if (platform::ui::IsGuiThreadRunning()) platform::ui::StopGuiThread(kGuiStopMs);
}

}  // namespace

std::string StartBannerText(uint64_t version) {
    // Part 0 is the lowest 16 bits: 0x0004000300020001 gives 1, 2 and 3, hence "v1.2.3 x64 beta";
    // the top part, 4, is not shown.
    const auto part = [version](int index) { return static_cast<unsigned>((version >> (16 * index)) & 0xFFFF); };
    return platform::sys::Format("v%u.%u.%u x64 beta", part(0), part(1), part(2));
}

void LogStartBanner() {
    g_logfile.PrintW("Kestrava starting: %s", StartBannerText(GetFileVersion(nullptr)).c_str());
}

int KestravaMain(const CommandLine& commandLine, const std::function<int()>& runApp) {
    if (commandLine.install) {
        // The result is not passed on: this mode exits with 0, and a failure shows in the log and
        // the message box of InstallDrivers.
        InstallDrivers();
        StopWindowSystem();
        return 0;
    }
    platform::sys::IgnoreFileSizeSignal();
    SetupDllSearchPath();
    LogStartBanner();
    // The toolkit needs no start of its own here; the lines keep the log's shape.
    g_logfile.PrintW("Initializing Gdiplus");
    g_logfile.PrintW("Gdiplus initialized");
    g_logfile.PrintW("Creating app object");
    // Stays 0 when an exception ends the run, since the assignment from runApp is then never
    // reached.
    int exitCode = 0;
    try {
        GetResourceFolder();
        exitCode = runApp();
    } catch (const CKVExcept& e) {
        g_logfile.PrintW("Exception: \"%s\"", e.Message());
        ShowException(e.Message());
    } catch (const cv::Exception& e) {
        g_logfile.PrintW("Exception: %s", e.what());
        ShowException(e.what());
    } catch (...) {
        g_logfile.PrintW("Exception: Unknown error");
        ShowException("Unknown error occurred");
    }
    // Has to follow the handlers, whose message boxes need the window system.
    StopWindowSystem();
    g_logfile.PrintW("Kestrava finished");
    return exitCode;
}
