// The browser source in this process on a real framework (Chromium) with pages from the
// loopback HTTP fixture server; the page reports each wheel event it gets as a request.
#include "brovix/browser_source.h"

#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "brovix/run_browser_process.h"
#include "tests/brovix/brovix_run.h"
#include "tests/brovix/private_runtime_folder.h"
#include "tests/tools/http_fixture.h"
#include "tests/tools/wait_for.h"
#include "video/sources/avlink/server.h"

using namespace std::chrono_literals;

namespace {

using kvtest::g_runtime;

constexpr char kWheelPage[] = R"(<html><head><script>
let wheels = 0;
addEventListener('wheel', e => fetch('/wheel?n=' + (++wheels) + '&dx=' + e.deltaX + '&dy=' + e.deltaY));
fetch('/listening');
</script></head><body style='height: 5000px; width: 5000px'>wheel</body></html>)";

class BrowserSourceOnChromium : public ::testing::Test {
protected:
    void SetUp() override {
        std::ofstream(pages_ / "wheel.html") << kWheelPage;
        ASSERT_TRUE(server_.Start(pages_));
        ASSERT_TRUE(framework_.Start(brovix::PageRendererSettings())) << framework_.Error();
        source_ = std::make_shared<brovix::BrowserSource>(framework_, endpoint_);
    }
    void TearDown() override {
        source_.reset();
        framework_.Shutdown();
        EXPECT_TRUE(kvtest::ChromiumProcessesBelow(g_runtime.Path()).empty());
        std::error_code ignored;
        std::filesystem::remove_all(pages_, ignored);
    }
    brovix::BrowserSourceSettings Page(const std::string& path) {
        brovix::BrowserSourceSettings settings;
        settings.target = server_.Url(path);
        return settings;
    }
    std::vector<std::string> RequestsStartingWith(const std::string& start) {
        std::vector<std::string> found;
        for (const std::string& request : server_.Requests())
            if (request.rfind(start, 0) == 0) found.push_back(request);
        return found;
    }

    std::filesystem::path pages_ = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "brovix-pages.XXXXXX").string();
        return std::filesystem::path(mkdtemp(pattern.data()));
    }();
    kvtest::HttpFixture server_;
    avlink::i_server endpoint_{1, nullptr};  // never started: it only holds the values
    platform::web::Framework framework_;
    std::shared_ptr<brovix::BrowserSource> source_;
};

// The source turns the wheel vertically, then horizontally, each only when its delta is not 0.
// Chromium may hand the page the two turns in either order or as one event, so the page's
// reports are checked for what reaches it: both deltas once, nothing of the scroll made while
// the page counts as not loaded, nothing of the zero scroll.
TEST_F(BrowserSourceOnChromium, ScrollsOnlyALoadedPageByEachNonZeroDeltaOnce) {
    source_->applySettings(true, Page("/wheel.html"));
    ASSERT_TRUE(kvtest::WaitUntil([&] { return !RequestsStartingWith("GET /listening").empty(); }, 30s));
    ASSERT_TRUE(source_->browser());
    // The page's own load end comes first (it would set the flag again later), then the flag is
    // cleared as before a load end.
    ASSERT_TRUE(kvtest::WaitUntil([&] { return source_->loaded(); }, 30s));
    source_->setLoaded(false);
    source_->OnScrollCommand(120, 0);  // dropped
    source_->setLoaded(true);
    source_->OnScrollCommand(0, 0);
    source_->OnScrollCommand(-120, 30);
    const auto reported = [&](const char* axis) {
        long sum = 0;
        for (const std::string& report : RequestsStartingWith("GET /wheel?")) {
            const size_t at = report.find(std::string("&") + axis + "=");
            if (at != std::string::npos) sum += std::strtol(report.c_str() + at + 4, nullptr, 10);
        }
        return sum;
    };
    // DevTools takes the page's direction: the source's -120 up is 120 down, its 30 left -30.
    ASSERT_TRUE(kvtest::WaitUntil([&] { return reported("dy") == 120 && reported("dx") == -30; }, 10s))
        << ::testing::PrintToString(RequestsStartingWith("GET /wheel?"));
    const std::vector<std::string> wheels = RequestsStartingWith("GET /wheel?");
    EXPECT_LE(wheels.size(), 2u) << ::testing::PrintToString(wheels);
    for (const std::string& report : wheels)
        EXPECT_FALSE(report.find("dx=0&") != std::string::npos && report.find("dy=0") != std::string::npos) << report;
}

TEST_F(BrowserSourceOnChromium, SettingsWithoutRecreationMakeNoBrowserAndEachUpdateANewOne) {
    source_->applySettings(false, Page("/wheel.html"));
    EXPECT_FALSE(source_->browser());
    source_->applySettings(true, Page("/wheel.html"));
    ASSERT_TRUE(kvtest::WaitUntil([&] { return !RequestsStartingWith("GET /listening").empty(); }, 30s));
    const std::shared_ptr<platform::web::Browser> first = source_->browser();
    ASSERT_TRUE(first);
    source_->setLoaded(true);
    source_->applySettings(true, std::nullopt);
    EXPECT_FALSE(source_->loaded()) << "cleared before re-creation";
    ASSERT_TRUE(kvtest::WaitUntil([&] { return source_->browser() != first; }, 30s));
    EXPECT_NE(source_->browser()->GetIdentifier(), first->GetIdentifier());
    EXPECT_TRUE(kvtest::WaitUntil([&] { return RequestsStartingWith("GET /wheel.html").size() == 2; }, 30s))
        << ::testing::PrintToString(server_.Requests());
}

TEST_F(BrowserSourceOnChromium, ALoadEndMarksThePageLoadedAndTheBrowsersEndClearsIt) {
    source_->applySettings(true, Page("/wheel.html"));
    ASSERT_TRUE(kvtest::WaitUntil([&] { return source_->loaded(); }, 30s));
    // Chromium dies: the framework closes every browser, and the attached client hears of it.
    for (const pid_t chromium : kvtest::ChromiumProcessesBelow(g_runtime.Path())) kill(chromium, SIGKILL);
    EXPECT_TRUE(kvtest::WaitUntil([&] { return !source_->loaded(); }, 10s));
}

}  // namespace
