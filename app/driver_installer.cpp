/*
 * Installs the two virtual device drivers by running an external device tool three times.
 * InstallDrivers finds the tool through DevconPath, takes the argument lists from
 * DriverInstallCommands and hands each one to RunCommandLine in turn. The packages are looked for
 * below the executable's folder even when the tool itself is named by the environment.
 */
#include "app/driver_installer.h"

#include <cstdlib>

#include "base/logfile.h"
#include "platform/sys/folders.h"
#include "platform/sys/run_program.h"
#include "platform/ui/message_box.h"

namespace fs = std::filesystem;

namespace {

constexpr char kDevconName[] = "kestrava-devcon";
constexpr char kDevconOverride[] = "KESTRAVA_DEVCON";

// Only 64-bit builds exist, so the x64 packages are always the ones.
fs::path PackageInf(const fs::path& exeFolder, const char* kind, const char* inf) {
    return exeFolder / "driver" / kind / "x64" / "Win10" / inf;
}

}  // namespace

fs::path DevconPath() {
    // An unset, empty or relative value falls through to the tool beside the executable, so the
    // working directory never decides which program runs.
    if (const char* path = std::getenv(kDevconOverride); path && *path && fs::path(path).is_absolute())
        return path;
    return platform::sys::ExecutableFolder() / kDevconName;
}

std::vector<std::vector<std::string>> DriverInstallCommands(const fs::path& exeFolder) {
    // The removal has to stay first: run later, it would also take away the devices just
    // installed.
    return {
        {"remove", "*kestrava*"},
        {"install", PackageInf(exeFolder, "video", "kestrava_hd_driver.inf").string(), "kestrava_hd_driver"},
        {"install", PackageInf(exeFolder, "audio", "KestravaAudio.inf").string(), "KestravaAudio"},
    };
}

bool RunCommandLine(const fs::path& program, const std::vector<std::string>& args) {
    return platform::sys::RunProgramAndWait(program, args);
}

bool InstallDrivers() {
    const fs::path devcon = DevconPath();
    bool ran = false;
    for (const auto& args : DriverInstallCommands(platform::sys::ExecutableFolder()))
        ran = RunCommandLine(devcon, args);
    if (!ran) {
        g_logfile.PrintW("Can't run \"%s\"", devcon.c_str());
        platform::ui::MessageBox(platform::ui::WindowHandle{}, "Error installing Kestrava virtual video driver",
                                 "Kestrava", platform::ui::MB_ICONERROR);
    }
    return ran;
}

