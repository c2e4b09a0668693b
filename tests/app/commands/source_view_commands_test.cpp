// The canvas panel's view commands (74-76, 81-83) on real sources of the active scene (a picture,
// a webcam) and stand-in web pages: zooming and panning the layer's source rectangle at both
// ends of their ranges, the page's wheel steps, the source size, still pictures through the
// window renderers, the webcam's settings window and the preview's scale.
#include <array>
#include <mutex>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "app_fixture.h"
#include "base/preview_picture.h"
#include "base/preview_window_ref.h"
#include "base/protocol/codes.h"
#include "platform/ui/camera_settings_dialog.h"
#include "platform/ui/preview_sink.h"
#include "tests/app/fake_address_sources.h"
#include "video/compositor/canvas.h"
#include "video/compositor/layer.h"
#include "video/sources/source_kinds.h"

using namespace kestrava;

namespace {

using Rect = std::array<int32_t, 4>;

// A sink that keeps the centre pixel of every frame presented to it.
class CentreSink : public platform::ui::IPreviewSink {
public:
    // The size is arbitrary, because the checks read only the middle pixel: a picture of one
    // colour centred in 64 by 36 covers that pixel even when a renderer leaves borders beside it.
    void GetSize(int& width, int& height) const override {
        width = 64;
        height = 36;
    }
    bool Present(const uint8_t* pixels, int width, int height, int stride) override {
        // The row is widened to ptrdiff_t before it is multiplied, so a large or negative stride
        // keeps its value. A pixel takes four bytes: in a 64 by 36 frame this is row 18, byte 128
        // of that row.
        const uint8_t* p = pixels + ptrdiff_t(height / 2) * stride + 4 * (width / 2);
        // The lock lets a renderer present from a thread of its own while the test thread asks
        // Showed.
        std::lock_guard<std::mutex> guard(lock_);
        centres_.push_back({p[0], p[1], p[2], p[3]});
        return true;
    }
    // Whether any frame so far had this centre pixel.
    bool Showed(std::array<uint8_t, 4> bgra) {
        // The search covers the whole history, so a match is not lost when a later frame replaces
        // it, and false means the colour has not been presented to this sink at all. All four
        // bytes must agree, alpha included.
        std::lock_guard<std::mutex> guard(lock_);
        return std::find(centres_.begin(), centres_.end(), bgra) != centres_.end();
    }

private:
    std::mutex lock_;
    std::vector<std::array<uint8_t, 4>> centres_;
};

constexpr platform::ui::WindowHandle kFirstPreview = 7;
constexpr platform::ui::WindowHandle kSecondPreview = 8;
constexpr platform::ui::WindowHandle kNoRendererWindow = 9;

// The sinks are made on first use and live until the process ends, so frames gather across the
// tests of one run; another test using them needs a colour of its own. Any handle other than
// kFirstPreview gets the second sink, which is why Provide turns unknown handles away before it
// calls this.
std::shared_ptr<CentreSink>& SinkOf(platform::ui::WindowHandle window) {
    static std::shared_ptr<CentreSink> first = std::make_shared<CentreSink>();
    static std::shared_ptr<CentreSink> second = std::make_shared<CentreSink>();
    return window == kFirstPreview ? first : second;
}

std::shared_ptr<platform::ui::IPreviewSink> Provide(platform::ui::WindowHandle window) {
    if (window != kFirstPreview && window != kSecondPreview) return nullptr;
    return SinkOf(window);
}

// Installs itself as the process-wide settings dialog for as long as it lives, so a test keeps one
// on its stack while it sends commands. Two at once would not nest: the first one destroyed leaves
// no dialog installed.
class ScriptedSettingsDialog : public platform::ui::ICameraSettingsDialog {
public:
    ScriptedSettingsDialog() { platform::ui::SetCameraSettingsDialog(this); }
    ~ScriptedSettingsDialog() override { platform::ui::SetCameraSettingsDialog(nullptr); }
    bool Open(const std::string& path, const std::string&, std::function<void()> closed) override {
        opened.push_back(path);
        // Reporting the close before returning means no dialog counts as still open when the next
        // command arrives. The callback must not be empty, since calling an empty std::function
        // throws.
        closed();
        return true;
    }
    std::vector<std::string> opened;
};

// The real source kinds, made before the stand-in pages replace kind 8.
struct RealKinds {
    RealKinds() { vcapture::RegisterSourceKinds(); }
};

struct SourceViewFixture : RealKinds, kvtest::FakeAddressKinds, kvtest::AppFixture {
    ~SourceViewFixture() override {
        for (const auto& scene : Project().scenes) scene->videoContext->clearSources();
    }

    // A picture of the size added as an image source; its record.
    SourceDesc Picture(int width, int height) {
        // Only the width is in the file name, so two pictures of equal width in one test would
        // share a file, the second overwriting the first.
        const std::string path = (home.Root() / ("picture" + std::to_string(width) + ".png")).string();
        // cv::Mat takes rows before columns, hence height first. This is an EXPECT because the
        // ASSERT macros return without a value and cannot be used in a function that returns one.
        EXPECT_TRUE(cv::imwrite(path, cv::Mat(height, width, CV_8UC3, cv::Scalar(20, 120, 220))));
        SourceDesc record;
        record.kind = kSourceImages;
        record.path = path;
        Action(ACTION_ADD_IMAGES, &record);
        return record;
    }
    // A stand-in page of the native size; its record.
    SourceDesc Page(int32_t width, int32_t height) {
        SourceDesc record;
        record.kind = kSourceWebPage;
        record.path = "https://example.org/";
        Action(ACTION_ADD_URL, &record);
        if (auto* page = dynamic_cast<kvtest::FakeWebPage*>(ById(record.id))) page->setNativeSize(width, height);
        return record;
    }
    // Looks in the active scene only and compares ids letter for letter. Null when there is no
    // match.
    vcapture::ICaptureSource* ById(const std::string& id) {
        for (vcapture::ICaptureSource* source : capture::CollectionRange(*ActiveContext().getSources()))
            if (id == source->getId()) return source;
        return nullptr;
    }
    // The id must belong to a source of the active scene, because the result of ById is
    // dereferenced unchecked. Tests with made-up ids therefore read the rectangle through a
    // separate, known record.
    vcapture::CMMFLayer& LayerOf(const SourceDesc& record) { return *ById(record.id)->getLayer(); }
    void SetRect(const SourceDesc& record, const Rect& rect) {
        LayerOf(record).setSourceRect(uint32_t(rect[0]), uint32_t(rect[1]), uint32_t(rect[2]), uint32_t(rect[3]));
    }
    Rect RectOf(const SourceDesc& record) { return LayerOf(record).getSourceRect(); }
    // The command on a copy of the record.
    int64_t Run(uint32_t command, SourceDesc record) { return Command(command, &record); }
    // The record is taken by value, so one picture can serve a whole table of cases without a
    // property of one case leaking into the next.
    static SourceDesc With(SourceDesc record, const std::string& key, std::vector<std::string> texts) {
        record.properties[key] = std::move(texts);
        return record;
    }
};

TEST_F(SourceViewFixture, ZoomKeepsTheCentreBetweenATwentiethAndTheWholeSource) {
    const SourceDesc picture = Picture(1920, 1080);
    ASSERT_EQ(ById(picture.id)->getSize()->width, 1920);
    // Cleared after the picture is added, so that the check at the end sees only what the zooms
    // did.
    Project().changed = false;
    // Rectangles are x, y, width, height. Zooming in takes 0.95 of the width: 1920 becomes 1824,
    // and half of the 96 lost moves x to 48. Zooming out takes 1.05: 1824 becomes 1915.2, cut to
    // 1915, and x goes back by 91 / 2 = 45 to 3. From x = 0 the same step would give -45, so it
    // stays at 0.
    struct Case {
        const char* what;
        Rect before;
        const char* code;
        Rect after;
    } const cases[] = {
        {"in from the whole source", {0, 0, 1920, 1080}, "5", {48, 27, 1824, 1026}},
        {"out again", {48, 27, 1824, 1026}, "6", {3, 2, 1915, 1077}},
        {"out past the source width gives the whole source", {3, 2, 1915, 1077}, "6", {0, 0, 1920, 1080}},
        {"out at the top left corner stays at the edges", {0, 0, 1824, 1026}, "6", {0, 0, 1915, 1077}},
        {"in to just above a twentieth", {900, 500, 103, 58}, "5", {903, 502, 97, 54}},
        {"in to a twentieth (96) does nothing", {900, 500, 102, 57}, "5", {900, 500, 102, 57}},
        {"in below a twentieth does nothing", {900, 500, 101, 56}, "5", {900, 500, 101, 56}},
    };
    // The lower limit is 1920 / 20 = 96, and the new width must stay above it: 103 gives 97.85,
    // cut to 97, and is accepted; 102 gives 96.9, cut to 96, and is refused. The height of 54
    // agrees with 97 at the source's 16:9 ratio (54.56), not with 0.95 of 58, which would be 55.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetRect(picture, c.before);
        EXPECT_EQ(Run(CMD_SCROLL_SOURCE, With(picture, "scroll", {c.code})), 1);
        EXPECT_EQ(RectOf(picture), c.after);
    }
    // Like every view gesture, a zoom does not count as a change of the project.
    EXPECT_FALSE(Project().changed);
}

TEST_F(SourceViewFixture, PanMovesTheViewAgainstThePointerAndKeepsItInsideTheSource) {
    const SourceDesc picture = Picture(1920, 1080);
    // The movement is subtracted from the corner, then the corner is held between 0 and the source
    // size less the view size. Moving by 30 from x = 10 gives -20, held at 0; moving by -30 from
    // 1800 gives 1830, held at 1920 - 100 = 1820. The size of the view stays the same.
    struct Case {
        const char* what;
        Rect before;
        std::vector<std::string> pan;
        Rect after;
    } const cases[] = {
        {"right past the left edge", {10, 100, 100, 100}, {"30", "0"}, {0, 100, 100, 100}},
        {"right by less than the room", {50, 100, 100, 100}, {"30", "0"}, {20, 100, 100, 100}},
        {"left past the right edge", {1800, 100, 100, 100}, {"-30", "0"}, {1820, 100, 100, 100}},
        {"left inside", {100, 100, 100, 100}, {"-30", "0"}, {130, 100, 100, 100}},
        {"down past the top edge", {100, 5, 100, 100}, {"0", "20"}, {100, 0, 100, 100}},
        {"up past the bottom edge", {100, 970, 100, 100}, {"0", "-20"}, {100, 980, 100, 100}},
        {"both at once", {500, 500, 100, 100}, {"7", "-3"}, {493, 503, 100, 100}},
        {"no movement", {500, 500, 100, 100}, {"0", "0"}, {500, 500, 100, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetRect(picture, c.before);
        EXPECT_EQ(Run(CMD_PAN_SOURCE, With(picture, "pan", c.pan)), 1);
        EXPECT_EQ(RectOf(picture), c.after);
    }
}

TEST_F(SourceViewFixture, CarelessRecordsLeaveTheViewAsItWas) {
    const SourceDesc picture = Picture(1920, 1080);
    const SourceDesc flat = Page(0, 0);  // no native size yet
    SourceDesc unknown = picture;
    unknown.id = "nobody";
    SourceDesc otherKind = picture;
    otherKind.kind = kSourceWebPage;
    SourceDesc upperCase = picture;
    // The cast to unsigned char is required: std::toupper is undefined for a negative char.
    for (char& c : upperCase.id) c = char(std::toupper(static_cast<unsigned char>(c)));
    struct Case {
        const char* what;
        uint32_t command;
        SourceDesc record;
        // The source whose rectangle is compared, kept apart from the record sent because some of
        // those records name no source at all.
        SourceDesc shown;
    } const cases[] = {
        {"no scroll property", CMD_SCROLL_SOURCE, picture, picture},
        {"an empty scroll property", CMD_SCROLL_SOURCE, With(picture, "scroll", {}), picture},
        {"a scroll text that is no number", CMD_SCROLL_SOURCE, With(picture, "scroll", {"in"}), picture},
        {"an unknown scroll code", CMD_SCROLL_SOURCE, With(picture, "scroll", {"7"}), picture},
        {"a page scroll code on a picture", CMD_SCROLL_SOURCE, With(picture, "scroll", {"1"}), picture},
        {"an unknown id", CMD_SCROLL_SOURCE, With(unknown, "scroll", {"5"}), picture},
        {"another kind", CMD_SCROLL_SOURCE, With(otherKind, "scroll", {"5"}), picture},
        {"the id in other letter case", CMD_SCROLL_SOURCE, With(upperCase, "scroll", {"5"}), picture},
        {"a zoom on a source without size", CMD_SCROLL_SOURCE, With(flat, "scroll", {"5"}), flat},
        {"no pan property", CMD_PAN_SOURCE, picture, picture},
        {"a pan with one text", CMD_PAN_SOURCE, With(picture, "pan", {"30"}), picture},
        {"pan texts that are no numbers", CMD_PAN_SOURCE, With(picture, "pan", {"left", "up"}), picture},
        {"a pan on a source without size", CMD_PAN_SOURCE, With(flat, "pan", {"30", "30"}), flat},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The view starts away from the edges, so a command wrongly carried out would visibly move
        // or resize it instead of being hidden by the limits.
        SetRect(picture, {100, 100, 200, 100});
        SetRect(flat, {10, 10, 20, 20});
        const Rect before = RectOf(c.shown);
        SourceDesc record = c.record;
        // A record that cannot be used still answers 1, so the rectangle and the absence of
        // message boxes are what show that it was ignored.
        EXPECT_EQ(Command(c.command, &record), 1);
        EXPECT_EQ(RectOf(c.shown), before);
    }
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(SourceViewFixture, APageScrollsByWheelStepsAndZoomsLikeAnySource) {
    const SourceDesc page = Page(1280, 720);
    auto& fake = dynamic_cast<kvtest::FakeWebPage&>(*ById(page.id));
    // Seven commands give four wheel steps: codes 1 to 4 each add one, while 0, 7 and -1 add none
    // yet still answer 1.
    for (const char* code : {"1", "2", "3", "4", "0", "7", "-1"})
        EXPECT_EQ(Run(CMD_SCROLL_SOURCE, With(page, "scroll", {code})), 1);
    const std::vector<std::pair<int32_t, int32_t>> steps{{0, 12}, {0, -12}, {12, 0}, {-12, 0}};
    EXPECT_EQ(fake.Scrolls(), steps);
    // A twentieth of 1280 is 64 and of 720 is 36, so the zoomed view is 1216 by 684, moved in by
    // 32 and 18. The list of steps is compared once more to show that a zoom does not reach the
    // page as a wheel step.
    SetRect(page, {0, 0, 1280, 720});
    Run(CMD_SCROLL_SOURCE, With(page, "scroll", {"5"}));
    EXPECT_EQ(RectOf(page), (Rect{32, 18, 1216, 684}));
    EXPECT_EQ(fake.Scrolls(), steps);
}

TEST_F(SourceViewFixture, TheSourceSizeGoesIntoTheRecordOfAKnownSourceOnly) {
    const SourceDesc page = Page(1280, 720);
    SourceDesc asked = page;
    // Sent directly instead of through Run, which works on a copy and would lose the size written
    // into the record.
    EXPECT_EQ(Command(CMD_GET_SOURCE_SIZE, &asked), 1);
    EXPECT_EQ(asked.nativeWidth, 1280);
    EXPECT_EQ(asked.nativeHeight, 720);
    SourceDesc unknown = page;
    unknown.id = "nobody";
    // Values no source here has, so a record left alone can be told from one overwritten with
    // zeros.
    unknown.nativeWidth = 3;
    unknown.nativeHeight = 4;
    EXPECT_EQ(Command(CMD_GET_SOURCE_SIZE, &unknown), 1);
    EXPECT_EQ(unknown.nativeWidth, 3);
    EXPECT_EQ(unknown.nativeHeight, 4);
}

TEST_F(SourceViewFixture, AStillPictureReachesTheRendererOfItsWindowInAnyScene) {
    kvtest::StartDispatchThread();  // it installs a provider of its own
    platform::ui::SetPreviewSinkProvider(&Provide);
    Project().AddScene(nullptr);
    // Each window shows a different scene, while the picture command names only a window and no
    // scene.
    PreviewWindowRef first{Project().GetScene(0)->id, kFirstPreview};
    PreviewWindowRef second{Project().GetScene(1)->id, kSecondPreview};
    Action(ACTION_ATTACH_PREVIEW_WINDOW, &first);
    Action(ACTION_ATTACH_PREVIEW_WINDOW, &second);
    const std::array<uint8_t, 4> magenta{200, 0, 200, 255};
    std::vector<uint8_t> pixels;
    for (int i = 0; i < 4 * 4; ++i) pixels.insert(pixels.end(), magenta.begin(), magenta.end());
    // The table borrows the address of the pixel data, so the vector must be filled before this
    // point; growing it later could move the bytes.
    struct Case {
        const char* what;
        PreviewPicture picture;
    } const careless[] = {
        {"a window no renderer uses", {kNoRendererWindow, 4, 4, pixels.data()}},
        {"no window", {0, 4, 4, pixels.data()}},
        {"no width", {kSecondPreview, 0, 4, pixels.data()}},
        {"no height", {kSecondPreview, 4, 0, pixels.data()}},
        {"no pixels", {kSecondPreview, 4, 4, nullptr}},
        {"a width beyond 32 bits", {kSecondPreview, 0x80000000u, 4, pixels.data()}},
    };
    // The last case has a width of 2147483648, one more than a signed 32-bit integer can hold.
    for (const Case& c : careless) {
        SCOPED_TRACE(c.what);
        PreviewPicture picture = c.picture;
        EXPECT_EQ(Command(CMD_SHOW_PREVIEW_PICTURE, &picture), 1);
    }
    EXPECT_FALSE(SinkOf(kFirstPreview)->Showed(magenta));
    EXPECT_FALSE(SinkOf(kSecondPreview)->Showed(magenta));
    PreviewPicture picture{kSecondPreview, 4, 4, pixels.data()};
    // The sink is asked without any waiting, so the picture has to be presented before the command
    // returns.
    EXPECT_EQ(Command(CMD_SHOW_PREVIEW_PICTURE, &picture), 1);
    EXPECT_TRUE(SinkOf(kSecondPreview)->Showed(magenta));
    EXPECT_FALSE(SinkOf(kFirstPreview)->Showed(magenta));
    Action(ACTION_DETACH_PREVIEW_WINDOW, &first);
    Action(ACTION_DETACH_PREVIEW_WINDOW, &second);
    platform::ui::SetPreviewSinkProvider(nullptr);
}

TEST_F(SourceViewFixture, OnlyAWebcamOfTheExactIdOpensItsSettings) {
    ScriptedSettingsDialog dialogs;
    vcapture::ICaptureSource* webcam = ActiveContext().createSource(vcapture::kKindWebcam);
    ASSERT_NE(webcam, nullptr);
    webcam->setId("cam-1");
    webcam->setPath("/dev/video7");
    const SourceDesc picture = Picture(64, 48);
    struct Case {
        const char* what;
        std::string id;
        int32_t kind;
        // The running total of dialogs opened so far, not the count for this case: the list is not
        // cleared between cases.
        size_t opened;
    } const cases[] = {
        {"another id", "cam-2", kSourceWebcam, 0},
        {"the id in other letter case", "CAM-1", kSourceWebcam, 0},
        {"a picture's id", picture.id, kSourceImages, 0},
        {"the webcam's id, whatever the kind", "cam-1", kSourceText, 1},
        {"the webcam's id and kind", "cam-1", kSourceWebcam, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SourceDesc record;
        record.id = c.id;
        record.kind = c.kind;
        EXPECT_EQ(Command(CMD_SHOW_WEBCAM_PROPERTIES, &record), 1);
        EXPECT_EQ(dialogs.opened.size(), c.opened);
    }
    // The record carries no path, so this one can only have come from the source that the id
    // found.
    EXPECT_EQ(dialogs.opened.back(), "/dev/video7");
}

TEST_F(SourceViewFixture, ThePreviewScaleIsThePreviewOverTheCanvasAcrossAndDown) {
    struct Case {
        const char* what;
        vcapture::CanvasSize canvas;
        SizeI preview;
        bool mainWindow;
        std::array<double, 2> scale;
    } const cases[] = {
        {"half a 720p canvas", {1280, 720}, {640, 360}, true, {0.5, 0.5}},
        {"a 1080p canvas in a taller preview", {1920, 1080}, {960, 600}, true, {0.5, 600.0 / 1080.0}},
        {"a preview of no size", {1280, 720}, {0, 0}, true, {0.0, 0.0}},
        {"no main window", {1280, 720}, {640, 360}, false, {0.0, 0.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Canvas().setSize(c.canvas);
        appView.previewSize = c.preview;
        appView.hasMainWindow = c.mainWindow;
        // Starting from 9 shows that the command writes both numbers, even when the answer is
        // zero.
        std::array<double, 2> scale{9.0, 9.0};
        EXPECT_EQ(Command(CMD_GET_PREVIEW_SCALE, &scale), 1);
        // The doubles are compared exactly. 600 / 1080 has no finite binary form, so the command
        // has to divide in double precision as the table does; a detour through float would fail
        // here.
        EXPECT_EQ(scale, c.scale);
    }
    appView.hasMainWindow = true;
}

TEST_F(SourceViewFixture, WithoutAnActiveSceneTheScaleIsZeroAndTheSourceCommandsFailAsTheDispatcherShows) {
    const SourceDesc picture = Picture(1920, 1080);
    SetRect(picture, {100, 100, 200, 100});
    // There is no scene 5, so whatever asks for the active scene fails. The scale command answers
    // with zeros and shows no box, while the zoom ends in the dispatcher's message box and still
    // returns 1.
    Project().activeSceneIndex = 5;
    std::array<double, 2> scale{9.0, 9.0};
    EXPECT_EQ(Command(CMD_GET_PREVIEW_SCALE, &scale), 1);
    EXPECT_EQ(scale, (std::array<double, 2>{0.0, 0.0}));
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_EQ(Run(CMD_SCROLL_SOURCE, With(picture, "scroll", {"5"})), 1);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_NE(boxes.Boxes()[0].text.find("Tried to access non-existing scene index 5"), std::string::npos);
    // The index must be valid again before RectOf, which finds the source through the active
    // scene.
    Project().activeSceneIndex = 0;
    EXPECT_EQ(RectOf(picture), (Rect{100, 100, 200, 100}));
}

}  // namespace
