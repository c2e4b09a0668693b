// The real brovix program with real Chromium: the test plays kestrava (its instance lock and
// its end of the link) and serves pages from the loopback HTTP fixture server.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "brovix/watchdog.h"
#include "platform/sys/folders.h"
#include "platform/sys/named_mutex.h"
#include "tests/brovix/brovix_fixture.h"
#include "tests/brovix/brovix_run.h"
#include "tests/brovix/private_runtime_folder.h"
#include "tests/tools/http_fixture.h"
#include "tests/tools/wait_for.h"
#include "video/sources/avlink/client.h"

using namespace std::chrono_literals;

namespace {

using kvtest::BrovixLinked;
using kvtest::BrovixProcess;
using kvtest::g_runtime;
using kvtest::kEndBound;
using kvtest::kStartBound;

// Each case starts brovix with its arguments and waits until the command section name of the
// expected id exists. Two arguments must lead to the names of id 0, as no argument does, and not
// to those of the first one, 37.
TEST_F(BrovixProcess, OnlyASingleArgumentGivesTheConnectionIdOfTheLinkNames) {
    struct Case {
        std::vector<std::string> args;
        int32_t id;
    };
    const Case cases[] = {{{}, 0}, {{"37"}, 37}, {{"37", "38"}, 0}};
    for (const Case& c : cases) {
        const std::string name = avlink::LinkNamesFor(c.id).commandSection;
        // Declared inside the loop, so its destructor kills this brovix and its group before the
        // next case starts another.
        kvtest::BrovixRun brovix;
        ASSERT_TRUE(brovix.Start(c.args));
        EXPECT_TRUE(kvtest::WaitUntil([&] { return LinkNameExists(name); }, kStartBound, 20ms))
            << c.args.size() << " arguments: no " << name;
    }
}

// Takes the lock away in two ways while brovix and its Chromium are running: released with its
// file left in place, and released with the file deleted as well. Both must give the exit code
// 255.
TEST_F(BrovixProcess, TheWatchdogEndsItWith255OnceKestravasInstanceLockIsGone) {
    struct Case {
        const char* what;
        bool lockFileRemoved;
    };
    for (const Case c : {Case{"lock released", false}, Case{"lock file gone", true}}) {
        // A lock that is still open is used as it is. The second pass has to open and lock it
        // again because the first pass closed it, and a brovix started without the lock would end
        // at once.
        ASSERT_TRUE(instanceLock_.IsOpen() || (instanceLock_.Open(brovix::kMainProgramInstanceLock) && instanceLock_.Lock()));
        // Its Chromium starts once its end of the link is up.
        avlink::i_client link("");
        kvtest::BrovixRun brovix;
        // The link's id goes over as the single decimal argument, which makes brovix use the names
        // of this very link.
        ASSERT_TRUE(brovix.Start({std::to_string(link.connectionId())}));
        ASSERT_TRUE(link.source().open()) << c.what;
        // Chromium has to be seen running first; otherwise NoChromiumLeft below would also hold
        // for a brovix that had not started it yet.
        ASSERT_TRUE(ChromiumRuns()) << c.what;
        instanceLock_.Close();
        if (c.lockFileRemoved)
            std::filesystem::remove(platform::sys::RuntimeFolder() / (std::string(brovix::kMainProgramInstanceLock) + ".lock"));
        EXPECT_EQ(brovix.WaitForExit(kEndBound), 255) << c.what;
        EXPECT_TRUE(NoChromiumLeft()) << c.what;
    }
}

// No link is opened for id 6, yet the code must be 255 and not the 0 of a link that stays away:
// the missing lock decides before the search for the sections runs out.
TEST_F(BrovixProcess, WithoutKestravaRunningItEndsAtOnce) {
    instanceLock_.Close();
    kvtest::BrovixRun brovix;
    ASSERT_TRUE(brovix.Start({"6"}));
    EXPECT_EQ(brovix.WaitForExit(kEndBound), 255);
}

// The lock is not closed here, so the end comes from the search for the sections. 100 looks 100 ms
// apart take about 10 s, which is why the bound adds 15 s to kStartBound.
TEST_F(BrovixProcess, ALinkWhoseSectionsNeverAppearEndsItWith0AndSaysSo) {
    kvtest::BrovixRun brovix;
    ASSERT_TRUE(brovix.Start({"4242"}));
    // Brovix looks for kestrava's sections 100 times, 100 ms apart.
    EXPECT_EQ(brovix.WaitForExit(kStartBound + 15s), 0);
    EXPECT_NE(brovix.Stderr().find("Error start server\n"), std::string::npos) << brovix.Stderr();
}

// Zero updates leave the target set with no page made, since an address waits for Update. The
// other cases close after one page and after two.
TEST_F(BrovixProcess, CloseEndsItWith0AndEndsChromiumFromEveryState) {
    struct Case {
        const char* what;
        int updates;
    };
    for (const Case c : {Case{"before any page", 0}, Case{"showing a page", 1}, Case{"after two pages", 2}}) {
        avlink::i_client link("");
        kvtest::BrovixRun brovix;
        ASSERT_TRUE(brovix.Start({std::to_string(link.connectionId())}));
        ASSERT_TRUE(link.source().open()) << c.what;
        ASSERT_TRUE(link.source().setTarget(server_.Url("/page.html")));
        for (int i = 1; i <= c.updates; ++i) {
            // The server's count runs on from case to case: the last case begins with 1 request
            // already made and waits for 2, then 3. Hence the comparison with the count before,
            // not with i.
            const size_t before = RequestsFor("/page.html");
            link.source().Update();
            EXPECT_TRUE(kvtest::WaitUntil([&] { return RequestsFor("/page.html") == before + 1; }, kStartBound))
                << c.what << ", page " << i;
        }
        link.source().close();
        EXPECT_EQ(brovix.WaitForExit(kEndBound), 0) << c.what;
        EXPECT_TRUE(NoChromiumLeft()) << c.what;
    }
}

TEST_F(BrovixLinked, IsReadyAnswersNoBeforeAnyPage) {
    EXPECT_FALSE(Link().isReady());
    Link().close();
    EXPECT_EQ(brovix_.WaitForExit(kEndBound), 0);
}

TEST_F(BrovixLinked, EveryUpdateMakesANewBrowserThatLoadsTheAddressAgain) {
    ASSERT_TRUE(Link().setTarget(server_.Url("/page.html")));
    Link().Update();
    ASSERT_TRUE(kvtest::WaitUntil([&] { return RequestsFor("/page.html") == 1; }, kStartBound));
    Link().Update();  // nothing changed: still a new browser
    EXPECT_TRUE(kvtest::WaitUntil([&] { return RequestsFor("/page.html") == 2; }, kStartBound));
    ASSERT_TRUE(Link().setTarget(server_.Url("/other.html")));
    EXPECT_EQ(RequestsFor("/other.html"), 0u) << "a new address waits for Update";
    Link().Update();
    EXPECT_TRUE(kvtest::WaitUntil([&] { return RequestsFor("/other.html") == 1; }, kStartBound));
    // The third Update loaded the new address alone, so the old page still has its two requests.
    EXPECT_EQ(RequestsFor("/page.html"), 2u);
    Link().close();
    EXPECT_EQ(brovix_.WaitForExit(kEndBound), 0);
}

// kestrava's own way: its end of the link starts brovix and, on close, ends brovix's group.
TEST(BrovixStartedByTheLink, OpenStartsItAndCloseEndsItWithItsChromium) {
    // There is no fixture here, so the test holds the instance lock itself; without it the started
    // brovix would end with 255.
    platform::sys::NamedMutex instanceLock;
    ASSERT_TRUE(instanceLock.Open(brovix::kMainProgramInstanceLock) && instanceLock.Lock());
    kvtest::HttpFixture server;
    const std::filesystem::path pages = std::filesystem::temp_directory_path() / "brovix-linked-pages";
    std::filesystem::create_directories(pages);
    std::ofstream(pages / "page.html") << "<html><body>page</body></html>";
    ASSERT_TRUE(server.Start(pages));
    {
        // Given a program path instead of the empty string used in the other tests, the link
        // starts brovix itself, so no BrovixRun is needed.
        avlink::i_client link(BROVIX_PROGRAM);
        ASSERT_TRUE(link.source().open());
        ASSERT_TRUE(link.source().setTarget(server.Url("/page.html")));
        link.source().Update();
        EXPECT_TRUE(kvtest::WaitUntil([&] { return server.Requests().size() == 1; }, kStartBound));
        EXPECT_FALSE(kvtest::ChromiumProcessesBelow(g_runtime.Path()).empty());
        // Read while the link is open, because the check after close needs the pid.
        const pid_t brovix = link.peerPid();
        ASSERT_GT(brovix, 0);
        link.source().close();
        // A process that has ended but was not waited for keeps its /proc entry, so this also
        // shows that close has reaped brovix by the time it returns.
        EXPECT_FALSE(std::filesystem::exists("/proc/" + std::to_string(brovix))) << "brovix still runs";
    }
    // Chromium's processes may take a little longer to go than brovix, so this check waits.
    EXPECT_TRUE(kvtest::WaitUntil([] { return kvtest::ChromiumProcessesBelow(g_runtime.Path()).empty(); }, kEndBound));
    std::filesystem::remove_all(pages);
}

}  // namespace
