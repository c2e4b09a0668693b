// "/install" against the private sound server of the tests: the device tool's commands work on
// the PulseAudio that Debian ships, and the start-up question goes once they have.
#include <stdio.h>

#include "app_process.h"

using namespace app_process;

namespace {

struct CommandResult {
    int status = -1;
    std::string output;  // stdout and stderr
};

CommandResult RunCommand(const std::string& command) {
    CommandResult result;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return result;
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) result.output.append(buffer, n);
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

class AppInstall : public AppProcessTest {
protected:
    void TearDown() override {
        // The pipe source goes again, whatever the test reached.
        RunCommand("pactl list short modules | awk '/source_name=kestrava_mixer/ {print $1}' | "
                   "xargs -r -n1 pactl unload-module");
    }
    static CommandResult Devcon(const std::string& hardwareId) {
        return RunCommand(std::string("'") + KV_DEVCON + "' install package.inf " + hardwareId);
    }
};

}  // namespace

TEST_F(AppInstall, VirtualMicrophoneIsListedByItsNameAndTheStartUpQuestionGoes) {
    const CommandResult installed = Devcon("KestravaAudio");
    ASSERT_EQ(installed.status, 0) << installed.output;
    const std::string sources = RunCommand("pactl list sources").output;
    EXPECT_NE(sources.find("Name: kestrava_mixer"), std::string::npos) << sources;
    EXPECT_NE(sources.find("Description: Kestrava Audio Mixer"), std::string::npos) << sources;

    const pid_t pid = Start({}, home_.Root() / "boxes");
    ASSERT_TRUE(WaitForLog("Kestrava started")) << Log();
    kill(pid, SIGTERM);
    ASSERT_EQ(Wait(pid), 0);
    EXPECT_EQ(Log().find("Failed to open audio driver"), std::string::npos) << Log();
    EXPECT_EQ(ReadFile(home_.Root() / "boxes").find("driver not found"), std::string::npos);
}

// Loading a kernel module is for a real machine; where none is installed, the tool names the
// package instead of failing silently.
TEST_F(AppInstall, MissingCameraModuleNamesThePackageToInstall) {
    if (RunCommand("modinfo v4l2loopback").status == 0) GTEST_SKIP() << "v4l2loopback is installed here";
    const CommandResult result = Devcon("kestrava_hd_driver");
    EXPECT_NE(result.status, 0);
    EXPECT_NE(result.output.find("v4l2loopback-dkms"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("linux-headers-"), std::string::npos) << result.output;
}
