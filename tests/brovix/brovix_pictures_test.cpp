// The real brovix with real Chromium, seen from kestrava's end of the link: the VIDEO records
// of pages from the loopback HTTP fixture server, the ready answer, pop-ups and the page object.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "tests/brovix/brovix_fixture.h"
#include "tests/tools/wait_for.h"

using namespace std::chrono_literals;

namespace {

using kvtest::kEndBound;
using kvtest::kStartBound;

// A blue page with a small square that moves on every frame, so that Chromium keeps painting.
constexpr char kCanvasPage[] = R"(<html><body style='margin:0;background:#00f;overflow:hidden'>
<canvas id=c style='position:fixed;left:0;top:0'></canvas><script>
const c = document.getElementById('c'), g = c.getContext('2d');
c.width = innerWidth; c.height = innerHeight;
let x = 0;
function draw() {
  g.fillStyle = '#00f'; g.fillRect(0, 0, c.width, c.height);
  g.fillStyle = '#ff0'; g.fillRect(x, 0, 16, 16); x = (x + 4) % 64;
  requestAnimationFrame(draw);
}
draw();
</script></body></html>)";

// The first script of a document reports what it finds of window.kestrava as a request:
// "/report?<where>=<typeof>,<pluginVersion>,<typeof getStatus>,<names>,<results>,<plain>".
constexpr char kReportScript[] = R"(<script>
(() => {
  const where = location.search.slice(1) || 'top';
  let found;
  try {
    const k = window.kestrava;
    const plain = d => d && d.writable && d.enumerable && d.configurable;
    found = [typeof k, k.pluginVersion, typeof k.getStatus, k.getCurrentScene.name, k.getStatus.name,
             k.getCurrentScene() === undefined, k.getStatus() === undefined,
             plain(Object.getOwnPropertyDescriptor(window, 'kestrava')) &&
               ['pluginVersion', 'getCurrentScene', 'getStatus'].every(n => plain(Object.getOwnPropertyDescriptor(k, n)))
            ].join(',');
  } catch (e) { found = 'error ' + e; }
  fetch('/report?' + where + '=' + found);
})();
</script>)";
constexpr char kFoundObject[] = "=object,Kestrava,function,getCurrentScene,getStatus,true,true,true";

// Tries a pop-up both ways, then says so.
constexpr char kPopupPage[] = R"(<html><body style='margin:0;background:#00f'><script>
const opened = window.open('/opened.html?open');
const link = document.createElement('a');
link.href = '/opened.html?link'; link.target = '_blank'; link.textContent = 'pop';
document.body.appendChild(link);
link.click();
fetch('/tried?' + (opened === null));
</script></body></html>)";

class Pictures {
public:
    void Add(const uint8_t* bytes, int32_t count) {
        std::lock_guard<std::mutex> guard(lock_);
        sizes_.push_back(size_t(count));
        last_.assign(bytes, bytes + count);
    }
    std::vector<size_t> Sizes() {
        std::lock_guard<std::mutex> guard(lock_);
        return sizes_;
    }
    size_t Count() { return Sizes().size(); }
    std::vector<uint8_t> Last() {
        std::lock_guard<std::mutex> guard(lock_);
        return last_;
    }

private:
    std::mutex lock_;
    std::vector<size_t> sizes_;
    std::vector<uint8_t> last_;
};

class BrovixPictures : public kvtest::BrovixLinked {
protected:
    void SetUp() override {
        std::ofstream(pages_ / "canvas.html") << kCanvasPage;
        std::ofstream(pages_ / "popup.html") << kPopupPage;
        std::ofstream(pages_ / "frame.html") << "<html><head>" << kReportScript << "</head><body>frame</body></html>";
        BrovixLinked::SetUp();
        Link().setVideoCallback(
            [](const uint8_t* bytes, int32_t count, void* user) { static_cast<Pictures*>(user)->Add(bytes, count); },
            &pictures_);
    }
    void TearDown() override {
        // The records' reader must reach nothing of this fixture once it is gone.
        Link().setVideoCallback({}, nullptr);
        Link().close();
        EXPECT_EQ(brovix_.WaitForExit(kEndBound), 0);
        BrovixLinked::TearDown();
    }
    // The commands sent before it have been applied: brovix answers isReady after them.
    void Settle() { Link().isReady(); }
    bool PicturesArrive(size_t more, std::chrono::milliseconds bound = kStartBound) {
        const size_t target = pictures_.Count() + more;
        return kvtest::WaitUntil([&] { return pictures_.Count() >= target; }, bound);
    }
    bool Requested(const std::string& start, std::chrono::milliseconds bound = kStartBound) {
        return kvtest::WaitUntil([&] { return !RequestsStartingWith(start).empty(); }, bound);
    }
    std::vector<std::string> RequestsStartingWith(const std::string& start) const {
        std::vector<std::string> found;
        for (const std::string& request : server_.Requests())
            if (request.rfind(start, 0) == 0) found.push_back(request);
        return found;
    }
    void Show(const std::string& path, int width, int height, int32_t format) {
        Link().setViewport(width, height);
        Link().setImageFormat(format);
        ASSERT_TRUE(Link().setTarget(server_.Url(path)));
        Link().Update();
    }

    Pictures pictures_;
};

// Blue, as BGRA or BGR: JPEG pictures keep the page's colours within a few levels.
void ExpectBlueAt(const std::vector<uint8_t>& bytes, size_t offset, const std::string& what) {
    ASSERT_GE(bytes.size(), offset + 3) << what;
    EXPECT_GE(bytes[offset], 235) << what;
    EXPECT_LE(bytes[offset + 1], 20) << what;
    EXPECT_LE(bytes[offset + 2], 20) << what;
}

TEST_F(BrovixPictures, RecordsHaveTheViewportsSizeInEitherFormat) {
    Show("/canvas.html", 1280, 720, 1);
    ASSERT_TRUE(PicturesArrive(3));
    EXPECT_EQ(pictures_.Sizes().back(), 3'686'400u);
    // Bottom right, away from the moving square.
    ExpectBlueAt(pictures_.Last(), 3'686'400 - 4, "BGRA");
    Link().setImageFormat(0);  // taken at the next picture, without "Update"
    ASSERT_TRUE(kvtest::WaitUntil([&] { return pictures_.Sizes().back() == 2'764'800u; }, kStartBound));
    ASSERT_TRUE(PicturesArrive(3));
    ExpectBlueAt(pictures_.Last(), 2'764'800 - 3, "BGR");
    const std::vector<size_t> sizes = pictures_.Sizes();
    const auto firstBgr = std::find(sizes.begin(), sizes.end(), 2'764'800u);
    EXPECT_TRUE(std::all_of(sizes.begin(), firstBgr, [](size_t s) { return s == 3'686'400u; }));
    EXPECT_TRUE(std::all_of(firstBgr, sizes.end(), [](size_t s) { return s == 2'764'800u; }));
}

TEST_F(BrovixPictures, ANewViewportAndUpdateGiveRecordsOfTheNewSizeOnly) {
    Show("/canvas.html", 640, 360, 0);
    ASSERT_TRUE(PicturesArrive(3));
    Link().setViewport(320, 240);
    Link().Update();
    ASSERT_TRUE(kvtest::WaitUntil([&] { return pictures_.Sizes().back() == 320u * 240 * 3; }, kStartBound));
    ASSERT_TRUE(PicturesArrive(5));
    ExpectBlueAt(pictures_.Last(), 320 * 240 * 3 - 3, "new size");
    const std::vector<size_t> sizes = pictures_.Sizes();
    const auto firstNew = std::find(sizes.begin(), sizes.end(), 320u * 240 * 3);
    EXPECT_TRUE(std::all_of(sizes.begin(), firstNew, [](size_t s) { return s == 640u * 360 * 3; }));
    EXPECT_TRUE(std::all_of(firstNew, sizes.end(), [](size_t s) { return s == 320u * 240 * 3; }))
        << "a picture of the old viewport after the new one";
}

TEST_F(BrovixPictures, NoRecordWhilePausedAndRecordsAgainAfterResume) {
    for (const int32_t format : {1, 0}) {
        Show("/canvas.html", 320, 240, format);
        ASSERT_TRUE(PicturesArrive(3)) << format;
        Link().pause();
        Settle();
        // A picture already on its way when the pause came may still land.
        const size_t paused = pictures_.Count() + 1;
        EXPECT_FALSE(kvtest::WaitUntil([&] { return pictures_.Count() > paused; }, 1500ms))
            << format << ": " << pictures_.Count() - paused << " pictures while paused";
        Link().resume();
        EXPECT_TRUE(PicturesArrive(3)) << format << ": after resume";
    }
}

TEST_F(BrovixPictures, ReadyAfterTheFirstLoadWithStatus200AndForGood) {
    // The fixture's 404 page is white; the canvas page is blue.
    const auto showsTheMissingPage = [&] {
        const std::vector<uint8_t> last = pictures_.Last();
        return last.size() == 320u * 240 * 4 && last[last.size() - 4] > 235 && last[last.size() - 2] > 235;
    };
    Show("/missing.html", 320, 240, 1);
    ASSERT_TRUE(kvtest::WaitUntil(showsTheMissingPage, kStartBound));
    EXPECT_FALSE(Link().isReady()) << "a 404 page";
    Show("/canvas.html", 320, 240, 1);
    EXPECT_TRUE(kvtest::WaitUntil([&] { return Link().isReady(); }, kStartBound, 50ms));
    Show("/missing.html", 320, 240, 1);
    ASSERT_TRUE(kvtest::WaitUntil(showsTheMissingPage, kStartBound));
    EXPECT_TRUE(Link().isReady()) << "kept after a later 404";
}

TEST_F(BrovixPictures, APopUpAddsNoBrowserAndNoPictures) {
    Show("/popup.html", 320, 240, 1);
    ASSERT_TRUE(Requested("GET /tried?"));
    EXPECT_EQ(RequestsStartingWith("GET /tried?"), std::vector<std::string>{"GET /tried?true"})
        << "window.open answers null";
    // The page itself has painted (a still page may paint once only); then long enough for a
    // pop-up's page to be asked for and painted.
    ASSERT_TRUE(kvtest::WaitUntil([&] { return pictures_.Count() >= 1; }, kStartBound));
    Show("/canvas.html", 320, 240, 1);
    ASSERT_TRUE(PicturesArrive(10));
    EXPECT_TRUE(RequestsStartingWith("GET /opened.html").empty()) << ::testing::PrintToString(server_.Requests());
    for (const size_t size : pictures_.Sizes()) EXPECT_EQ(size, 320u * 240 * 4);
}

TEST_F(BrovixPictures, EveryFrameHasThePageObjectBeforeItsOwnScripts) {
    // An iframe of another site (its own render process), one added after the page loaded and
    // one that the page navigates to another document.
    std::ofstream(pages_ / "object.html", std::ios::trunc)
        << "<html><head>" << kReportScript << "</head><body><iframe id=first src='/frame.html?frame'></iframe>"
        << "<iframe src='http://localhost:" << server_.Port() << "/frame.html?cross'></iframe><script>"
        << "addEventListener('load', () => { const f = document.createElement('iframe');"
        << " f.src = '/frame.html?late'; document.body.appendChild(f);"
        << " document.getElementById('first').src = '/frame.html?navigated'; });</script></body></html>";
    Show("/object.html", 320, 240, 1);
    for (const char* where : {"top", "frame", "cross", "late", "navigated"}) {
        ASSERT_TRUE(Requested(std::string("GET /report?") + where + "=")) << where;
        EXPECT_EQ(RequestsStartingWith(std::string("GET /report?") + where + "="),
                  std::vector<std::string>{std::string("GET /report?") + where + kFoundObject});
    }
}

}  // namespace
