// The real brovix with real Chromium: a page comes back after its Chromium, its renderer or its
// script fails, and brovix says so on stderr with the page's address, keys masked.
#include <gtest/gtest.h>

#include <signal.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/brovix/brovix_fixture.h"
#include "tests/brovix/received_pictures.h"
#include "tests/tools/wait_for.h"

using namespace std::chrono_literals;

namespace {

using kvtest::kEndBound;
using kvtest::kStartBound;

constexpr char kBluePage[] = "<html><body style='margin:0;background:#00f'></body></html>";

// Keeps painting, so that every picture after a failure is a new one.
constexpr char kMovingPage[] = R"(<html><body style='margin:0;background:#00f;overflow:hidden'>
<div id=d style='position:fixed;left:0;top:0;width:16px;height:16px;background:#ff0'></div><script>
let x = 0;
function move() { x = (x + 4) % 64; document.getElementById('d').style.left = x + 'px'; requestAnimationFrame(move); }
move();
</script></body></html>)";

// The parent process id from /proc/<pid>/stat.
pid_t ParentOf(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    std::getline(file, stat);
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return -1;
    char state = 0;
    int parent = -1;
    std::sscanf(stat.c_str() + close + 2, "%c %d", &state, &parent);
    return parent;
}

bool CommandLineHas(pid_t pid, const std::string& word) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    const std::string line((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return line.find(word) != std::string::npos;
}

class BrovixRecovery : public kvtest::BrovixLinked {
protected:
    void SetUp() override {
        std::ofstream(pages_ / "moving.html") << kMovingPage;
        BrovixLinked::SetUp();
        Link().setVideoCallback(&kvtest::ReceivedPictures::Deliver, &pictures_);
    }
    void TearDown() override {
        Link().setVideoCallback({}, nullptr);
        Link().close();
        EXPECT_EQ(brovix_.WaitForExit(kEndBound), 0);
        BrovixLinked::TearDown();
    }
    void Show(const std::string& path) {
        Link().setViewport(320, 240);
        Link().setImageFormat(1);
        ASSERT_TRUE(Link().setTarget(server_.Url(path)));
        Link().Update();
    }
    bool PicturesArrive(size_t more, std::chrono::milliseconds bound = kStartBound) {
        const size_t target = pictures_.Count() + more;
        return kvtest::WaitUntil([&] { return pictures_.Count() >= target; }, bound);
    }
    // brovix's Chromium processes: the one brovix started, or its renderers (started by its
    // zygote, so further down).
    std::vector<pid_t> Chromium(bool renderers) const {
        std::vector<pid_t> found;
        for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
            const pid_t pid = static_cast<pid_t>(std::atoi(entry.path().filename().c_str()));
            if (pid <= 0 || !CommandLineHas(pid, "chromium")) continue;
            bool below = false;
            for (pid_t at = ParentOf(pid); at > 1 && !below; at = ParentOf(at)) below = at == brovix_.Pid();
            if (!below) continue;
            if (renderers ? CommandLineHas(pid, "--type=renderer") : ParentOf(pid) == brovix_.Pid())
                found.push_back(pid);
        }
        return found;
    }
    bool SaidOnStderr(const std::string& text, std::chrono::milliseconds bound = kStartBound) const {
        return kvtest::WaitUntil([&] { return brovix_.Stderr().find(text) != std::string::npos; }, bound, 50ms);
    }
    // The picture's last pixel is the page's blue (JPEG keeps it within a few levels).
    bool LastPictureIsBlue() {
        const std::vector<uint8_t> last = pictures_.Last();
        return last.size() == 320u * 240 * 4 && last[last.size() - 4] >= 235 && last[last.size() - 3] <= 20;
    }

    kvtest::ReceivedPictures pictures_;
};

// Chromium's main process killed: brovix starts it again and the page comes back, in seconds.
TEST_F(BrovixRecovery, AKilledChromiumIsStartedAgainAndThePageComesBack) {
    Show("/moving.html");
    ASSERT_TRUE(PicturesArrive(3));
    const std::vector<pid_t> main = Chromium(false);
    ASSERT_EQ(main.size(), 1u);
    ASSERT_EQ(kill(main[0], SIGKILL), 0);
    EXPECT_TRUE(SaidOnStderr("brovix: Chromium ended (")) << brovix_.Stderr();
    ASSERT_TRUE(kvtest::WaitUntil([&] { return RequestsFor("/moving.html") == 2; }, kStartBound)) << brovix_.Stderr();
    EXPECT_TRUE(PicturesArrive(3)) << "the page did not come back";
    EXPECT_TRUE(LastPictureIsBlue());
    const std::vector<pid_t> again = Chromium(false);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_NE(again[0], main[0]);
    EXPECT_TRUE(Link().isReady());
}

// A renderer that crashes is made anew at once, and said with the address.
TEST_F(BrovixRecovery, ACrashedRendererIsMadeAnewAtOnce) {
    Show("/moving.html?key=secret42");
    ASSERT_TRUE(PicturesArrive(3));
    const std::vector<pid_t> renderers = Chromium(true);
    ASSERT_FALSE(renderers.empty());
    for (const pid_t pid : renderers) kill(pid, SIGSEGV);
    EXPECT_TRUE(SaidOnStderr("brovix: the page " + server_.Url("/moving.html?key=****") +
                             " failed (its renderer crashed); making it anew"))
        << brovix_.Stderr();
    EXPECT_EQ(brovix_.Stderr().find("secret42"), std::string::npos) << brovix_.Stderr();
    ASSERT_TRUE(kvtest::WaitUntil([&] { return RequestsFor("/moving.html?key=secret42") == 2; }, kStartBound));
    EXPECT_TRUE(PicturesArrive(3)) << "the page did not come back";
    EXPECT_TRUE(LastPictureIsBlue());
}

// A script that never returns: no picture and no answer for 10 s, then the page is made anew.
TEST_F(BrovixRecovery, APageStuckInAScriptIsMadeAnewAfterTenSeconds) {
    std::ofstream(pages_ / "stuck.html") << "<html><body style='background:#00f'><script>while (true) {}</script></body></html>";
    Show("/stuck.html");
    ASSERT_TRUE(kvtest::WaitUntil([&] { return RequestsFor("/stuck.html") == 1; }, kStartBound));
    std::ofstream(pages_ / "stuck.html", std::ios::trunc) << kBluePage;
    EXPECT_TRUE(SaidOnStderr("brovix: the page " + server_.Url("/stuck.html") +
                                 " failed (it gave no picture and no answer for 10 s); making it anew",
                             30s))
        << brovix_.Stderr();
    ASSERT_TRUE(kvtest::WaitUntil([&] { return RequestsFor("/stuck.html") == 2; }, kStartBound));
    EXPECT_TRUE(kvtest::WaitUntil([&] { return pictures_.Count() > 0 && LastPictureIsBlue(); }, kStartBound));
}

// A page that shows no change (no picture) but answers is left alone.
TEST_F(BrovixRecovery, AStillPageIsNotTakenForAStuckOne) {
    std::ofstream(pages_ / "still.html") << kBluePage;
    Show("/still.html");
    ASSERT_TRUE(kvtest::WaitUntil([&] { return RequestsFor("/still.html") == 1; }, kStartBound));
    std::this_thread::sleep_for(14s);
    EXPECT_EQ(RequestsFor("/still.html"), 1u);
    EXPECT_EQ(brovix_.Stderr().find("making it anew"), std::string::npos) << brovix_.Stderr();
}

}  // namespace
