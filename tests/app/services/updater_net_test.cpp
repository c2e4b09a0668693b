// The update check and the installer download against the loopback HTTPS fixture with a CA made
// for the test: the comparison with the running version, a served installer landing byte-equal
// under the rebuilt name, a second run downloading nothing, every failure leaving no installer and
// no registry value, and the notice reaching the main window.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "app/services/net_services.h"
#include "app/services/updater.h"
#include "base/protocol/private_messages.h"
#include "base/registry.h"
#include "base/system_helpers.h"
#include "tests/app/app_test_home.h"
#include "platform/sys/run_program.h"
#include "tests/app/commands/app_fixture.h"
#include "tests/tools/http_fixture.h"
#include "tests/tools/wait_for.h"

namespace {

using kestrava::CUpdater;
namespace fs = std::filesystem;

const uint64_t kRunning = PackFileVersion(10, 2, 9, 7);

std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct UpdaterNet : ::testing::Test {
    void SetUp() override {
        folder = fs::temp_directory_path() / ("kv-update-" + std::to_string(::getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder / "pages");
        int status = -1;
        const std::string makeCa = std::string(std::getenv("KV_SOURCE_DIR")) + "/tests/tools/make_test_ca.sh";
        ASSERT_TRUE(platform::sys::RunProgramAndWait("/bin/sh", {makeCa, folder.string()}, &status));
        ASSERT_EQ(status, 0);
        ASSERT_TRUE(server.Start(folder / "pages", folder / "server.pem", folder / "server.key"));
        DeleteRegistryValue(kRegDownloadedUpdate);
        // Bytes of every value, a few blocks long.
        std::mt19937 random(7);
        installerBytes.resize(150000);
        for (char& byte : installerBytes) byte = static_cast<char>(random());
    }
    void TearDown() override { fs::remove_all(folder); }

    kestrava::NetServicesSetup Setup(const char* ca = "ca.pem") const {
        return {.addresses = {.updateBase = server.Url("/")},
                .http = {.caFile = (folder / ca).string()},
                .runningVersion = kRunning,
                .downloads = folder / "Downloads"};
    }
    kestrava::UpdaterSetup UpdaterSetup(const char* ca = "ca.pem") {
        return {.base = server.Url("/"),
                .runningVersion = kRunning,
                .downloads = folder / "Downloads",
                .suffix = kestrava::InstallerSuffix(),
                .http = {.caFile = (folder / ca).string()},
                .notify = [this](const UpdateInfo& info) {
                    notices.push_back(info);
                    return true;
                }};
    }
    void Serve(const std::string& name, const std::string& bytes) { std::ofstream(folder / "pages" / name, std::ios::binary) << bytes; }
    std::string InstallerName(const std::string& version) const {
        return "KestravaSetup" + version + kestrava::InstallerSuffix() + ".msi";
    }
    // The download folder's entries, by name.
    std::vector<std::string> Downloads() const {
        std::vector<std::string> names;
        std::error_code ignored;
        for (const auto& entry : fs::directory_iterator(folder / "Downloads", ignored)) names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
    // Checks and, when offered, downloads; waits for the download to end.
    bool CheckAndDownload(CUpdater& updater) {
        if (!updater.CheckForUpdate()) return false;
        const bool started = updater.StartUpdateDownload();
        EXPECT_TRUE(updater.WaitForDownload(20000));
        return started;
    }

    AppTestHome home;  // a registry of this test's own
    fs::path folder;
    kvtest::HttpFixture server;
    std::string installerBytes;
    std::vector<UpdateInfo> notices;
};

TEST_F(UpdaterNet, CheckTable) {
    const struct {
        const char* route;
        bool offered;
        const char* line;
    } cases[] = {
        {R"({"body": "10.3.0"})", true, "New version of Kestrava is available: v10.3.0"},
        {R"({"body": "11.0.0\n"})", true, "New version of Kestrava is available: v11.0.0"},
        {R"({"body": " 10.3.0.9 \r\n"})", true, "New version of Kestrava is available: v10.3.0"},
        {R"({"body": "10.2.9"})", false, "Latest version of Kestrava is already installed"},
        {R"({"body": "10.2.8\n"})", false,
         "Current version of Kestrava is newer than the one available on the update server"},
        {R"({"body": "10.3"})", false, "The update server's version text holds no version"},
        {R"({"body": "-10.3.0"})", false, "The update server's version text holds no version"},
        {R"({"body": "99999.0.0"})", false, "The update server's version text holds no version"},
        {R"({"status": 404, "body": "11.0.0"})", false, "HTTP status 404"},
        {R"({"status": 500, "body": "<html>busy</html>"})", false, "HTTP status 500"},
        {R"({"body": "11.0.0", "cut": 2})", false, "connecting to"},
        {R"({"redirect": "http://127.0.0.1:1/ver.txt"})", false, "connecting to"},
    };
    for (const auto& c : cases) {
        server.SetRoute("/ver.txt", c.route);
        CUpdater updater(UpdaterSetup());
        const size_t logFrom = kvtest::LogText().size();
        EXPECT_EQ(updater.CheckForUpdate(), c.offered) << c.route;
        EXPECT_EQ(kvtest::LogCount(c.line, logFrom), 1) << c.route << "\n" << kvtest::LogText().substr(logFrom);
        EXPECT_EQ(kvtest::LogCount("Checking for Kestrava update", logFrom), 1);
        EXPECT_EQ(kvtest::LogCount("Reading from \"" + server.Url("/ver.txt") + "\"", logFrom), 1);
    }
}

// The check runs on the main loop: a server that never answers holds it for a bounded time only.
TEST_F(UpdaterNet, ASilentServerEndsTheCheckWithinItsBound) {
    server.SetRoute("/ver.txt", R"({"stall": true})");
    kestrava::UpdaterSetup setup = UpdaterSetup();
    setup.http.totalTimeoutMs = 60000;
    setup.versionTimeoutMs = 500;
    CUpdater updater(setup);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(updater.CheckForUpdate());
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 10.0);
}

TEST_F(UpdaterNet, AServedInstallerLandsUnderTheRebuiltNameAndASecondRunDownloadsNothing) {
    Serve("ver.txt", "10.3.0\n");
    Serve(InstallerName("10.3.0"), installerBytes);
    {
        CUpdater updater(UpdaterSetup());
        ASSERT_TRUE(CheckAndDownload(updater));
        EXPECT_TRUE(updater.CheckForUpdate()) << "a later call answers from what was found";
        EXPECT_TRUE(updater.StartUpdateDownload());
        EXPECT_TRUE(updater.WaitForDownload(20000));
    }
    EXPECT_EQ(Downloads(), std::vector<std::string>{InstallerName("10.3.0")}) << "no temporary file is left";
    EXPECT_EQ(ReadFile(folder / "Downloads" / InstallerName("10.3.0")), installerBytes);
    EXPECT_EQ(ReadRegistryString(kRegDownloadedUpdate), "10.3.0");
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].installerPath, folder / "Downloads" / InstallerName("10.3.0"));
    EXPECT_EQ(notices[0].version, "10.3.0");
    EXPECT_EQ(server.Requests(), (std::vector<std::string>{"GET /ver.txt", "GET /" + InstallerName("10.3.0")}))
        << "the second check of the run asks nothing";

    // The next run finds the same version downloaded already.
    CUpdater next(UpdaterSetup());
    EXPECT_TRUE(next.CheckForUpdate());
    EXPECT_TRUE(next.StartUpdateDownload());
    EXPECT_TRUE(next.WaitForDownload(20000));
    EXPECT_EQ(server.Requests().size(), 3u) << "only the version text was read";
    EXPECT_EQ(notices.size(), 1u);
}

TEST_F(UpdaterNet, AFailedDownloadLeavesNoInstallerAndNoRegistryValue) {
    const struct {
        const char* what;
        const char* route;  // of the installer; nullptr: not served (404)
    } cases[] = {
        {"not served", nullptr},
        {"an error page", R"({"status": 500, "body": "<html>error</html>"})"},
        {"a cut transfer", R"({"body": "0123456789012345678901234567890123456789", "cut": 10})"},
        {"a redirect to http", R"({"redirect": "http://127.0.0.1:1/setup.msi"})"},
    };
    Serve("ver.txt", "10.3.0");
    for (const auto& c : cases) {
        if (c.route) server.SetRoute("/" + InstallerName("10.3.0"), c.route);
        CUpdater updater(UpdaterSetup());
        EXPECT_TRUE(CheckAndDownload(updater)) << c.what;
        EXPECT_TRUE(Downloads().empty()) << c.what;
        EXPECT_EQ(ReadRegistryString(kRegDownloadedUpdate), "") << c.what;
        EXPECT_TRUE(notices.empty()) << c.what;
    }
}

TEST_F(UpdaterNet, AFailedRenameKeepsTheTemporaryFileAndRecordsNothing) {
    Serve("ver.txt", "10.3.0");
    Serve(InstallerName("10.3.0"), installerBytes);
    // A folder in the installer's place, which no file can replace.
    fs::create_directories(folder / "Downloads" / InstallerName("10.3.0") / "inside");
    const size_t logFrom = kvtest::LogText().size();
    CUpdater updater(UpdaterSetup());
    EXPECT_TRUE(CheckAndDownload(updater));
    EXPECT_EQ(kvtest::LogCount("CInstaller MoveFileEx() failed. Error 0x", logFrom), 1);
    EXPECT_EQ(ReadFile(folder / "Downloads" / ("~" + InstallerName("10.3.0") + "~")), installerBytes);
    EXPECT_TRUE(fs::is_directory(folder / "Downloads" / InstallerName("10.3.0")));
    EXPECT_EQ(ReadRegistryString(kRegDownloadedUpdate), "");
    EXPECT_TRUE(notices.empty());
}

TEST_F(UpdaterNet, AnUntrustedCertificateEndsTheCheck) {
    Serve("ver.txt", "10.3.0");
    Serve(InstallerName("10.3.0"), installerBytes);
    CUpdater updater(UpdaterSetup("other-ca.pem"));
    EXPECT_FALSE(CheckAndDownload(updater));
    EXPECT_TRUE(Downloads().empty());
    EXPECT_EQ(ReadRegistryString(kRegDownloadedUpdate), "");
    EXPECT_EQ(server.Requests(), std::vector<std::string>{}) << "no request passes a refused handshake";
}

TEST_F(UpdaterNet, ARegistryValueForAnotherVersionDoesNotStopTheDownload) {
    Serve("ver.txt", "10.3.0");
    Serve(InstallerName("10.3.0"), installerBytes);
    for (const char* stored : {"10.2.0", "10.3.0 ", "10.3.0.0", "10.3.0xxxxxxxxxxxxxxx"}) {
        WriteRegistryString(kRegDownloadedUpdate, stored);
        CUpdater updater(UpdaterSetup());
        EXPECT_TRUE(CheckAndDownload(updater)) << stored;
        EXPECT_EQ(ReadRegistryString(kRegDownloadedUpdate), "10.3.0") << stored;
    }
    EXPECT_EQ(notices.size(), 4u);
}

// The program's hook: the check, the download and the notice to a main window that records it.
struct UpdateHookNet : UpdaterNet {};

TEST_F(UpdateHookNet, TheNoticeReachesTheMainWindowWithTheInstaller) {
    Serve("ver.txt", "10.3.0\n");
    Serve(InstallerName("10.3.0"), installerBytes);
    kvtest::NullAppView view;
    {
        kestrava::AppServices services;
        kestrava::InstallNetServices(services, view, Setup());
        ASSERT_TRUE(services.checkForUpdate);
        services.checkForUpdate();
        ASSERT_TRUE(kvtest::WaitUntil([&] { return fs::exists(folder / "Downloads" / InstallerName("10.3.0")); }, std::chrono::milliseconds(20000)));
    }  // the services end with the run: the download has ended by then
    const auto posted = view.Take();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].message, ui::WM_UPDATE_DOWNLOADED);
    EXPECT_EQ(posted[0].lParam, 0);
    const auto* info = reinterpret_cast<const UpdateInfo*>(posted[0].wParam);
    ASSERT_EQ(info, posted[0].payload->Get()) << "the message owns what it points to";
    EXPECT_EQ(info->installerPath, folder / "Downloads" / InstallerName("10.3.0"));
    EXPECT_EQ(info->version, "10.3.0");
    EXPECT_EQ(ReadFile(info->installerPath), installerBytes);
}

TEST_F(UpdateHookNet, WithoutAMainWindowTheDownloadStillCompletes) {
    Serve("ver.txt", "10.3.0");
    Serve(InstallerName("10.3.0"), installerBytes);
    kvtest::NullAppView view;
    view.hasMainWindow = false;
    {
        kestrava::AppServices services;
        kestrava::InstallNetServices(services, view, Setup());
        services.checkForUpdate();
        ASSERT_TRUE(kvtest::WaitUntil([&] { return ReadRegistryString(kRegDownloadedUpdate) == "10.3.0"; }, std::chrono::milliseconds(20000)));
    }
    EXPECT_TRUE(view.Take().empty());
}

// The end of the run does not wait for a download from a server that stopped answering.
TEST_F(UpdateHookNet, TheEndOfTheRunAbortsADownloadInProgress) {
    Serve("ver.txt", "10.3.0");
    server.SetRoute("/" + InstallerName("10.3.0"), R"({"stall": true})");
    kvtest::NullAppView view;
    const auto start = std::chrono::steady_clock::now();
    {
        kestrava::AppServices services;
        kestrava::InstallNetServices(services, view, Setup());
        services.checkForUpdate();
        ASSERT_TRUE(kvtest::WaitUntil([&] { return server.Requests().size() == 2; }, std::chrono::milliseconds(20000)));
    }
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 10.0);
    EXPECT_TRUE(Downloads().empty()) << "the temporary file is removed";
    EXPECT_EQ(ReadRegistryString(kRegDownloadedUpdate), "");
    EXPECT_TRUE(view.Take().empty());
}

}  // namespace
