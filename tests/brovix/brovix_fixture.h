#pragma once
// The real brovix program with real Chromium: the test plays kestrava (its instance lock and
// its end of the link) and serves pages from the loopback HTTP fixture server.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "brovix/watchdog.h"
#include "platform/sys/folders.h"
#include "platform/sys/named_mutex.h"
#include "tests/brovix/brovix_run.h"
#include "tests/brovix/private_runtime_folder.h"
#include "tests/tools/http_fixture.h"
#include "tests/tools/wait_for.h"
#include "video/sources/avlink/client.h"

namespace kvtest {

using namespace std::chrono_literals;

constexpr auto kStartBound = 30s;  // Chromium's start on a loaded machine
constexpr auto kEndBound = 10s;

class BrovixProcess : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(instanceLock_.Open(brovix::kMainProgramInstanceLock));
        ASSERT_TRUE(instanceLock_.Lock());
        std::ofstream(pages_ / "page.html") << "<html><body style='background:#00f'>page</body></html>";
        std::ofstream(pages_ / "other.html") << "<html><body style='background:#0f0'>other</body></html>";
        ASSERT_TRUE(server_.Start(pages_));
    }
    void TearDown() override {
        EXPECT_TRUE(NoChromiumLeft()) << Chromiums() << " Chromium processes left";
        std::error_code ignored;
        std::filesystem::remove_all(pages_, ignored);
    }

    size_t Chromiums() const { return ChromiumProcessesBelow(g_runtime.Path()).size(); }
    bool ChromiumRuns() const { return WaitUntil([&] { return Chromiums() > 0; }, kStartBound, 50ms); }
    bool NoChromiumLeft() const { return WaitUntil([&] { return Chromiums() == 0; }, kEndBound, 50ms); }
    size_t RequestsFor(const std::string& path) const {
        size_t count = 0;
        for (const std::string& request : server_.Requests()) count += request == "GET " + path;
        return count;
    }
    bool LinkNameExists(const std::string& name) const {
        return std::filesystem::exists(platform::sys::RuntimeFolder() / name);
    }

    platform::sys::NamedMutex instanceLock_;
    std::filesystem::path pages_ = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "brovix-pages.XXXXXX").string();
        return std::filesystem::path(mkdtemp(pattern.data()));
    }();
    HttpFixture server_;
};

// The link's kestrava end without a peer program: the test starts brovix itself, so it sees
// brovix's own way out.
class BrovixLinked : public BrovixProcess {
protected:
    void SetUp() override {
        BrovixProcess::SetUp();
        ASSERT_TRUE(brovix_.Start({std::to_string(link_.connectionId())}));
        ASSERT_TRUE(link_.source().open());
    }
    vcapture::IAVSource& Link() { return link_.source(); }

    avlink::i_client link_{""};
    BrovixRun brovix_;
};

}  // namespace kvtest
