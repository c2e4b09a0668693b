// The framework against the real chromium-headless-shell and the loopback HTTP fixture server.
#include "platform/web/framework.h"
#include "platform/web/chromium_process.h"

#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>
#include <string>
#include <vector>

#include "base/app_settings.h"
#include "tests/platform/web/web_test_support.h"
#include "tests/tools/http_fixture.h"
#include "tests/tools/wait_for.h"

using namespace std::chrono_literals;
using platform::web::Browser;
using platform::web::Framework;
using platform::web::FrameworkSettings;
using kvtest::RecordingClient;

namespace {

// The page renderer's program as brovix finds it: the shipped settings table names it.
std::string Chromium() { return GetAppSetting("page_renderer"); }

// Blue comes first, as in the painted pictures, so {0, 0, 255} is red.
struct Bgr {
    int b, g, r;
};

// Every 16th pixel of the picture is within `tolerance` of the colour (JPEG moves colours a
// little).
bool AllOfColour(const RecordingClient::Paint& paint, Bgr colour, int tolerance = 8) {
    // Pixels take four bytes, blue, green, red and alpha, hence the step of 16 * 4. Alpha must be
    // exactly 255; the tolerance covers only the colours.
    for (size_t i = 0; i + 3 < paint.pixels.size(); i += 16 * 4) {
        const uint8_t* p = &paint.pixels[i];
        if (std::abs(p[0] - colour.b) > tolerance || std::abs(p[1] - colour.g) > tolerance ||
            std::abs(p[2] - colour.r) > tolerance || p[3] != 255)
            return false;
    }
    // An empty picture never enters the loop and must not count as a match.
    return !paint.pixels.empty();
}

// Looks at the newest picture alone, since earlier ones may show the page before it was drawn.
// Returns false while there is none, so it can be polled.
bool NewestPaintIs(const RecordingClient& client, Bgr colour) {
    const auto paints = client.Paints();
    return !paints.empty() && AllOfColour(paints.back(), colour);
}

// The newest picture's pixel (10, 10), away from where a scroll bar would be, has the colour.
bool NewestCornerIs(const RecordingClient& client, Bgr colour) {
    const auto paints = client.Paints();
    if (paints.empty()) return false;
    // Row 10, column 10: in a picture 200 wide this is byte (2000 + 10) * 4 = 8040. The picture
    // must be at least 11 by 11 pixels.
    const uint8_t* p = &paints.back().pixels[(size_t(10) * paints.back().width + 10) * 4];
    return std::abs(p[0] - colour.b) <= 8 && std::abs(p[1] - colour.g) <= 8 && std::abs(p[2] - colour.r) <= 8;
}

// The process group of the Chromium this test process started (its direct child), -1 if none.
pid_t ChromiumGroup() {
    // Reads the first five fields of each /proc/<pid>/stat: process id, name in brackets, state,
    // parent and process group. Entries that are no process, or a process that ended meanwhile,
    // fail to read and are passed over.
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string pid, name, state;
        pid_t parent = 0, group = 0;
        if (!(stat >> pid >> name >> state >> parent >> group)) continue;
        // Linux cuts the name there to 15 characters, so the full program name would never match;
        // a prefix does.
        if (parent == ::getpid() && name.rfind("(chromium-headl", 0) == 0) return group;
    }
    return -1;
}

// What pgrep finds in the group.
std::string ProcessesInGroup(pid_t group) {
    std::string found;
    // pgrep prints one process id a line and nothing when there is no match, so an empty result
    // means that the group is gone.
    if (FILE* pipe = ::popen(("pgrep -g " + std::to_string(group)).c_str(), "r")) {
        char line[64];
        while (std::fgets(line, sizeof line, pipe)) found += line;
        ::pclose(pipe);
    }
    return found;
}

// Processes of the group that still run (zombies not counted).
int LiveProcessesInGroup(pid_t group) {
    int live = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string pid, name, state;
        pid_t parent = 0, processGroup = 0;
        // The reading binds tighter than &&, so group and state are compared only once all five
        // fields were read.
        if (stat >> pid >> name >> state >> parent >> processGroup && processGroup == group && state != "Z") ++live;
    }
    return live;
}

// Gives each test its own page folder, profile folder, HTTP server and framework. Only the server
// is started here; a test starts the framework itself, so that it can write pages and change
// settings beforehand.
class ChromiumFramework : public ::testing::Test {
protected:
    void SetUp() override {
        WritePage("red.html", "<html><body style='margin:0;background:#ff0000'></body></html>");
        ASSERT_TRUE(server_.Start(pages_.Path()));
    }
    // Whatever a test did, no process of its Chromium outlives it.
    void TearDown() override {
        // Looked up before the shut-down, because afterwards there is no child left to find the
        // group by. It is -1 when a test has already ended its Chromium, and then there is nothing
        // to check.
        const pid_t group = ChromiumGroup();
        framework_.Shutdown();
        if (group > 0) {
            EXPECT_EQ(ProcessesInGroup(group), "");
        }
    }

    void WritePage(const std::string& name, const std::string& text) {
        // The stream is a temporary, closed at the end of the statement, so the page is complete
        // on disk before a browser can ask for it.
        std::ofstream(pages_.Path() / name) << text;
    }

    FrameworkSettings Settings() {
        FrameworkSettings settings;
        settings.program = Chromium();
        settings.profileParent = profiles_.Path();
        // A promise can be set only once, so the framework may report its end at most once in a
        // test; a second call would throw.
        settings.onEnded = [this](const std::string& why) { ended_.set_value(why); };
        return settings;
    }

    // Made on the UI thread, as the framework asks.
    std::shared_ptr<Browser> Create(const std::string& path, std::shared_ptr<RecordingClient> client, int width,
                                    int height, int rate = 30) {
        // Call this only between Start and Shutdown and never from the UI thread: the wait at the
        // end lasts until the posted task has run. That wait also keeps the locals alive which the
        // task uses by reference.
        std::promise<std::shared_ptr<Browser>> made;
        // An empty path stays an empty address instead of becoming the server's root.
        const std::string url = path.empty() ? "" : server_.Url(path);
        EXPECT_TRUE(framework_.PostTask([&] {
            made.set_value(framework_.CreateBrowserSync({width, height}, client, url, {rate}));
        }));
        return made.get_future().get();
    }

    bool MainLoadEnded(const RecordingClient& client, int status) {
        // Any main load with this status counts, not just the newest, and it is false until one
        // has ended, so tests poll it.
        for (const auto& load : client.Loads())
            if (load.isMain && load.status == status) return true;
        return false;
    }

    kvtest::TempFolder pages_;
    kvtest::TempFolder profiles_;
    kvtest::HttpFixture server_;
    std::promise<std::string> ended_;
    // Declared last and so destroyed first, while the promise its callback sets, the server and
    // the folders still exist.
    Framework framework_;
};

TEST(ChromiumFrameworkStart, TheShippedSettingsNameTheHeadlessShellItself) {
    // The /usr/bin name is a shell script; the program itself is run by its own path.
    EXPECT_EQ(Chromium(), "/usr/lib/chromium/chromium-headless-shell");
}

TEST_F(ChromiumFramework, SolidColourPagesPaintViewSizedPicturesOfTheirColour) {
    WritePage("blue.html", "<html><body style='margin:0;background:rgb(32,128,192)'></body></html>");
    ASSERT_TRUE(framework_.Start(Settings())) << framework_.Error();
    struct Case {
        std::string page;
        int width, height;
        Bgr colour;
    };
    // The odd size 641x359 would show up any rounding or row padding: its picture must have
    // exactly 641 * 359 * 4 = 920476 bytes. rgb(32,128,192) in the page becomes {192, 128, 32}
    // here.
    for (const Case& c : {Case{"/red.html", 320, 240, {0, 0, 255}}, Case{"/blue.html", 641, 359, {192, 128, 32}}}) {
        SCOPED_TRACE(c.page);
        auto client = std::make_shared<RecordingClient>(c.width, c.height);
        auto browser = Create(c.page, client, c.width, c.height);
        ASSERT_TRUE(browser);
        EXPECT_TRUE(kvtest::WaitUntil([&] { return NewestPaintIs(*client, c.colour); }, 15s));
        // Every picture so far is checked, not just the last, so an early one in another size
        // fails too.
        for (const auto& paint : client->Paints()) {
            EXPECT_EQ(paint.width, c.width);
            EXPECT_EQ(paint.height, c.height);
            EXPECT_EQ(paint.pixels.size(), size_t(c.width) * c.height * 4);
        }
        browser->GetHost().CloseBrowser(true);
        // The close is reported to the client later, not by the time CloseBrowser returns, so the
        // count is waited for.
        EXPECT_TRUE(kvtest::WaitUntil([&] { return client->Closes() == 1; }));
    }
}

TEST_F(ChromiumFramework, LoadEndsCarryTheDocumentsHttpStatus) {
    ASSERT_TRUE(framework_.Start(Settings())) << framework_.Error();
    // A missing page is a load that ended with status 404, not one without an end.
    for (const auto& [path, status] : std::vector<std::pair<std::string, int>>{{"/red.html", 200}, {"/missing.html", 404}}) {
        SCOPED_TRACE(path);
        auto client = std::make_shared<RecordingClient>(200, 100);
        auto browser = Create(path, client, 200, 100);
        ASSERT_TRUE(browser);
        EXPECT_TRUE(kvtest::WaitUntil([&] { return MainLoadEnded(*client, status); }, 15s));
        // One load end for the page itself: the blank page it started from counts for nothing.
        EXPECT_EQ(client->Loads().size(), 1u);
    }
}

TEST_F(ChromiumFramework, APageThatOpensAPopUpGetsNoNewPage) {
    WritePage("opener.html", "<html><body style='margin:0;background:#00ff00'>"
                             "<script>window.open('/popup.html');</script></body></html>");
    WritePage("popup.html", "<html><body>pop-up</body></html>");
    ASSERT_TRUE(framework_.Start(Settings())) << framework_.Error();
    auto client = std::make_shared<RecordingClient>(200, 100);
    // The returned pointer is dropped at once; the browser goes on loading and painting without
    // it.
    ASSERT_TRUE(Create("/opener.html", client, 200, 100));
    // Waits for both events together, as either may come first.
    ASSERT_TRUE(kvtest::WaitUntil([&] { return !client->Popups().empty() && MainLoadEnded(*client, 200); }, 15s));
    // The page asked for a relative address; the client is told the full one.
    EXPECT_EQ(client->Popups(), std::vector<std::string>{server_.Url("/popup.html")});
    EXPECT_TRUE(kvtest::WaitUntil([&] { return NewestPaintIs(*client, {0, 255, 0}); }, 15s));
    // The pop-up's page was never made, so it never asked for its document.
    for (const std::string& request : server_.Requests()) EXPECT_EQ(request.find("popup"), std::string::npos);
}

TEST_F(ChromiumFramework, AWheelTurnDownScrollsATallPage) {
    WritePage("tall.html", "<html><body style='margin:0'><div style='height:200px;background:#ff0000'></div>"
                           "<div style='height:2000px;background:#0000ff'></div></body></html>");
    ASSERT_TRUE(framework_.Start(Settings())) << framework_.Error();
    auto client = std::make_shared<RecordingClient>(200, 200);
    auto browser = Create("/tall.html", client, 200, 200);
    ASSERT_TRUE(browser);
    // The red block is as high as the view, so the corner starts out red. Waiting for this makes
    // sure that the wheel turn meets a drawn page.
    ASSERT_TRUE(kvtest::WaitUntil([&] { return MainLoadEnded(*client, 200) && NewestCornerIs(*client, {0, 0, 255}); }, 15s));
    // Negative is down in the framework's sign.
    browser->GetHost().SendMouseWheelEvent(100, 100, 0, -600);
    // The sampled point is in row 10, so it turns blue once the page has moved by 190 pixels or
    // more.
    EXPECT_TRUE(kvtest::WaitUntil([&] { return NewestCornerIs(*client, {255, 0, 0}); }, 10s));
}

TEST_F(ChromiumFramework, TasksRunInTheOrderTheyWerePostedOnTheUiThread) {
    ASSERT_TRUE(framework_.Start(Settings())) << framework_.Error();
    std::vector<int> order;
    std::promise<void> done;
    bool allOnUiThread = true;
    // The tasks change the list and the flag without a lock. That works because they run on one
    // thread and the test reads both only after the promise has been set.
    for (int i = 0; i < 200; ++i)
        ASSERT_TRUE(framework_.PostTask([&, i] {
            order.push_back(i);
            allOnUiThread = allOnUiThread && framework_.OnUiThread();
            if (i == 199) done.set_value();
        }));
    // Has to be an ASSERT: going on without the signal would read the list while tasks may still
    // be adding to it.
    ASSERT_EQ(done.get_future().wait_for(10s), std::future_status::ready);
    std::vector<int> expected(200);
    for (int i = 0; i < 200; ++i) expected[i] = i;
    EXPECT_EQ(order, expected);
    EXPECT_TRUE(allOnUiThread);
    EXPECT_FALSE(framework_.OnUiThread());
    // The test's own thread is not the UI thread, so the call is refused with null.
    EXPECT_FALSE(framework_.CreateBrowserSync({100, 100}, nullptr, "", {})) << "only on the UI thread";
}

TEST_F(ChromiumFramework, ShutDownLeavesNoChromiumProcessNorProfile) {
    ASSERT_TRUE(framework_.Start(Settings())) << framework_.Error();
    auto client = std::make_shared<RecordingClient>(200, 100);
    ASSERT_TRUE(Create("/red.html", client, 200, 100));
    ASSERT_TRUE(kvtest::WaitUntil([&] { return MainLoadEnded(*client, 200); }, 15s));
    const pid_t group = ChromiumGroup();
    ASSERT_GT(group, 0);
    // These two checks give the later ones their meaning: a group or folder that was empty all
    // along would prove nothing.
    EXPECT_NE(ProcessesInGroup(group), "");
    EXPECT_FALSE(std::filesystem::is_empty(profiles_.Path()));
    framework_.Shutdown();
    EXPECT_EQ(ProcessesInGroup(group), "");
    EXPECT_TRUE(std::filesystem::is_empty(profiles_.Path()));
    EXPECT_EQ(client->Closes(), 1) << "an open browser is closed by the shut-down";
    // After the shut-down a task is refused rather than queued, so no caller should wait for one.
    EXPECT_FALSE(framework_.PostTask([] {}));
    framework_.Shutdown();  // twice
}

TEST_F(ChromiumFramework, ChromiumKilledFromOutsideEndsTheFrameworkWithAnError) {
    ASSERT_TRUE(framework_.Start(Settings())) << framework_.Error();
    auto client = std::make_shared<RecordingClient>(200, 100);
    ASSERT_TRUE(Create("/red.html", client, 200, 100));
    // Taken while Chromium runs, as the group cannot be found through its leader once that is
    // dead.
    const pid_t group = ChromiumGroup();
    ASSERT_GT(group, 0);
    ::kill(group, SIGKILL);
    // The signal goes to the leader alone, since a positive number names one process. The
    // framework has to notice the loss by itself, without a call from the test.
    auto ended = ended_.get_future();
    ASSERT_EQ(ended.wait_for(10s), std::future_status::ready);
    const std::string why = ended.get();
    EXPECT_NE(why.find("Chromium"), std::string::npos) << why;
    EXPECT_EQ(framework_.Error(), why);
    EXPECT_EQ(client->Closes(), 1);
    // The UI thread still takes tasks after Chromium has died, which is why this returns at all;
    // only the making of a browser fails, with null.
    EXPECT_EQ(Create("/red.html", std::make_shared<RecordingClient>(200, 100), 200, 100), nullptr);
    // The other processes of the group were not signalled, so they get some time to go.
    EXPECT_TRUE(kvtest::WaitUntil([&] { return ProcessesInGroup(group).empty(); }, 5s));
    framework_.Shutdown();
}

TEST_F(ChromiumFramework, APageThatNeverAnswersEndsNoLoadAndStillCloses) {
    ASSERT_TRUE(framework_.Start(Settings())) << framework_.Error();
    auto client = std::make_shared<RecordingClient>(200, 100);
    const auto before = std::chrono::steady_clock::now();
    auto browser = Create("/stall", client, 200, 100);
    ASSERT_TRUE(browser);
    EXPECT_LT(std::chrono::steady_clock::now() - before, 5s) << "making the browser does not wait for the page";
    // Waits until the request has reached the server, so that the close below falls in the middle
    // of a load.
    ASSERT_TRUE(kvtest::WaitUntil([&] { return server_.Requests() == std::vector<std::string>{"GET /stall"}; }));
    browser->GetHost().CloseBrowser(true);
    EXPECT_TRUE(kvtest::WaitUntil([&] { return client->Closes() == 1; }));
    // Closing during the load must not be reported as a load end either.
    EXPECT_TRUE(client->Loads().empty());
}

TEST_F(ChromiumFramework, DocumentScriptsRunBeforeThePageAndItsConsoleReachesTheClient) {
    WritePage("console.html", "<html><body><script>console.log('seen', window.kvEarly, 42);</script></body></html>");
    FrameworkSettings settings = Settings();
    // Set before Start, as the scripts are part of the settings. If they ran after the page's own
    // script, the console line would read "seen undefined 42".
    settings.documentScripts = {"window.kvEarly = 'early';"};
    ASSERT_TRUE(framework_.Start(settings)) << framework_.Error();
    auto client = std::make_shared<RecordingClient>(200, 100);
    ASSERT_TRUE(Create("/console.html", client, 200, 100));
    EXPECT_TRUE(kvtest::WaitUntil([&] { return !client->Console().empty(); }, 15s));
    // The arguments are joined by spaces behind the kind of the call.
    EXPECT_EQ(client->Console(), std::vector<std::string>{"log: seen early 42"});
}

// A page that changes colour on every animation frame (60 a second or more).
const char kBusyPage[] = "<html><body style='margin:0'><script>let n = 0; function step() {"
                         "document.body.style.background = (n++ % 2) ? '#ff0000' : '#00ff00';"
                         "requestAnimationFrame(step); } step();</script></body></html>";

TEST_F(ChromiumFramework, PaintsComeAtMostAtTheFrameRate) {
    WritePage("busy.html", kBusyPage);
    ASSERT_TRUE(framework_.Start(Settings())) << framework_.Error();
    auto client = std::make_shared<RecordingClient>(100, 100);
    // A rate of 5, far below the page's own changes, so it is the limit that is measured and not
    // the page.
    ASSERT_TRUE(Create("/busy.html", client, 100, 100, 5));
    ASSERT_TRUE(kvtest::WaitUntil([&] { return client->PaintCount() > 0; }, 15s));
    // Counting starts after the first picture, so the time the page takes to load does not thin
    // out the result.
    const int first = client->PaintCount();
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(2s);  // a window to count in, not a wait for an event
    const int painted = client->PaintCount() - first;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Uses the time measured, because a sleep may run over. For 2 seconds this allows 5 * 2 + 2 =
    // 12 pictures, the 2 being slack for those at the edges of the window.
    EXPECT_LE(painted, 5 * seconds + 2);
    EXPECT_GE(painted, 2) << "it still paints";
}

// A still page is drawn without pictures; a change after a while still comes as a picture.
TEST_F(ChromiumFramework, AStillPageStopsPaintingAndALaterChangeIsPainted) {
    WritePage("later.html", "<html><body style='margin:0;background:#ff0000'><script>"
                            "setTimeout(() => document.body.style.background = '#0000ff', 2500);</script></body></html>");
    ASSERT_TRUE(framework_.Start(Settings())) << framework_.Error();
    auto client = std::make_shared<RecordingClient>(100, 100);
    ASSERT_TRUE(Create("/later.html", client, 100, 100));
    // Red must be seen before the page's timer turns it blue after 2500 ms.
    ASSERT_TRUE(kvtest::WaitUntil([&] { return NewestPaintIs(*client, {0, 0, 255}); }, 15s));
    ASSERT_TRUE(kvtest::WaitUntil([&] { return NewestPaintIs(*client, {255, 0, 0}); }, 15s));
    const int painted = client->PaintCount();
    std::this_thread::sleep_for(1s);  // a window to see that a still page paints no more
    EXPECT_EQ(client->PaintCount(), painted);
    // Repainting a still page at the default rate of 30 would give about 75 pictures in the 2.5
    // seconds before the change.
    EXPECT_LE(painted, 10) << "a few pictures while the page came, then one for the change";
}

TEST_F(ChromiumFramework, AHiddenBrowserPaintsNothingUntilShownAgain) {
    WritePage("busy.html", kBusyPage);
    ASSERT_TRUE(framework_.Start(Settings())) << framework_.Error();
    auto client = std::make_shared<RecordingClient>(100, 100);
    auto browser = Create("/busy.html", client, 100, 100);
    ASSERT_TRUE(browser);
    ASSERT_TRUE(kvtest::WaitUntil([&] { return client->PaintCount() > 3; }, 15s));
    browser->GetHost().WasHidden(true);
    // Pictures already under way may still come; then none.
    int settled = -1;
    // Counts, waits and counts again until a whole window brings no new picture. At a rate of 30 a
    // visible busy page would paint about nine times in 300 ms, so equal counts mean that it has
    // stopped.
    ASSERT_TRUE(kvtest::WaitUntil([&] {
        const int now = client->PaintCount();
        std::this_thread::sleep_for(300ms);  // a busy page paints many times in this window
        settled = client->PaintCount();
        return settled == now;
    }, 10s));
    std::this_thread::sleep_for(500ms);  // a window to see that nothing comes, not a wait for an event
    EXPECT_EQ(client->PaintCount(), settled);
    browser->GetHost().WasHidden(false);
    // More than three new pictures, so a single late one cannot pass for a page that paints again.
    EXPECT_TRUE(kvtest::WaitUntil([&] { return client->PaintCount() > settled + 3; }, 10s));
}

// What covers a page renderer killed from outside: its end of the pipe closes with it.
TEST(ChromiumFrameworkStart, ChromiumEndsByItselfWhenItsPipeCloses) {
    kvtest::TempFolder profiles;
    platform::web::ChromiumProcess chromium;
    std::string error;
    // Uses the process class directly, without the framework, so nothing but the closing of the
    // pipe can make Chromium end.
    const auto pipe = chromium.Start(Chromium(), {}, profiles.Path(), error);
    ASSERT_TRUE(pipe) << error;
    const pid_t group = chromium.ProcessGroup();
    ::close(pipe->readFd);
    ::close(pipe->writeFd);
    // Only the leader is ours to reap: it may stay behind as a zombie until the stop.
    EXPECT_TRUE(kvtest::WaitUntil([&] { return LiveProcessesInGroup(group) == 0; }, 5s, 20ms));
    // Stop reaps the leader as well. Only then can pgrep, which lists zombies too, find the group
    // empty.
    chromium.Stop();
    EXPECT_EQ(ProcessesInGroup(group), "");
}

TEST(ChromiumFrameworkStart, AMissingChromiumFailsTheStartAtOnce) {
    kvtest::TempFolder profiles;
    Framework framework;
    const auto before = std::chrono::steady_clock::now();
    // The other settings keep their defaults, so no end callback is set and the failure must show
    // in the result and in Error().
    EXPECT_FALSE(framework.Start({.program = "/nonexistent/chromium-headless-shell", .profileParent = profiles.Path()}));
    // A program that cannot be run must be noticed directly, not by waiting in vain for its first
    // answer.
    EXPECT_LT(std::chrono::steady_clock::now() - before, 2s);
    EXPECT_NE(framework.Error().find("/nonexistent/chromium-headless-shell"), std::string::npos) << framework.Error();
    EXPECT_FALSE(framework.PostTask([] {}));
    // A failed start may leave no profile folder behind.
    EXPECT_TRUE(std::filesystem::is_empty(profiles.Path()));
}

}  // namespace
