// Preview tiles: picture and placeholder pixels, the custom entry's plus sign and its picture
// freed on unchecking, the click's command layout, and the live-preview window's stop request.
#include <gtest/gtest.h>

#include "base/source_preview_desc.h"
#include "tests/tools/screenshot.h"
#include "tests/tools/ui_input.h"
#include "tests/tools/ui_rig.h"
#include "view/preview.h"

namespace {

using kvtest::OnGui;

// Checks the tiles by rendering them: a test creates a control under the rig's parent window,
// changes it on the GUI thread, grabs the window as an image and compares single pixels or colour
// counts with these constants. Clicks are judged from the commands the rig recorded, and the live
// preview's stop request from the calls that reached the rig's core.
constexpr uint32_t kPlaceholderFill = 0x242424;  // theme colour 21
constexpr uint32_t kTileColor = 0x303030;        // theme colour 22
constexpr uint32_t kCheckedFill = 0x057AFB;      // theme colour 27
constexpr uint32_t kCaptionWhite = 0xFFFFFF;     // theme colour 47

// A picture of one colour, given as its bytes B, G, R, A (alpha is not shown).
PreviewImage SolidPicture(int width, int height, uint8_t b, uint8_t g, uint8_t r) {
    PreviewImage picture;
    picture.width = width;
    picture.height = height;
    picture.pixels.clear();
    // Four bytes per pixel, so a 16 x 9 picture holds 576 bytes. The bytes 0x20, 0x40, 0xC0 read
    // back from the screen as 0xC04020.
    for (int i = 0; i < width * height; ++i) picture.pixels.insert(picture.pixels.end(), {b, g, r, 0});
    return picture;
}

int CountColour(const QImage& image, const QRect& area, uint32_t rgb) {
    int count = 0;
    // QRect's bottom and right are the last row and column inside it, hence the inclusive
    // comparisons: QRect(0, 225, 8, 55) covers x 0 to 7 and y 225 to 279.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) count += kvtest::PixelRgb(image, x, y) == rgb;
    return count;
}

class PreviewTest : public ::testing::Test {
protected:
    void Create(ui::CPreview& preview, const std::string& text, int width = 320, int height = 220) {
        preview.SetText(text);
        preview.SetCommandId(1538);
        OnGui([&] {
            // A failed assertion leaves only this lambda: Show is skipped, but the calling test
            // carries on.
            ASSERT_TRUE(preview.Create(rig_.Parent(), {0, 0, width, height}));
            preview.Show(true);
        });
    }
    kvtest::UiRig rig_;
};

TEST_F(PreviewTest, APictureFillsThe16By9AreaAndTheCaptionTheRest) {
    ui::CPreview preview;
    // Declared after the control, so it is destroyed first, while the control still exists.
    kvtest::CloseOnGui previewCloser(preview);
    Create(preview, "Sepia", 400, 280);
    const QImage fresh = kvtest::GrabWindow(preview.Handle());
    EXPECT_EQ(kvtest::PixelRgb(fresh, 200, 100), 0x000000u);  // a new tile holds a black 320 x 180 picture
    OnGui([&] { preview.SetPicture(SolidPicture(16, 9, 0x20, 0x40, 0xC0)); });
    const QImage shot = kvtest::GrabWindow(preview.Handle());
    kvtest::KeepPng(shot, "preview_picture_400");
    // 400 x 225 of picture, the caption below.
    EXPECT_EQ(kvtest::PixelRgb(shot, 0, 0), 0xC04020u);
    // 400 * 9 / 16 gives 225 rows, 0 to 224, so this point and the next lie on either side of the
    // border.
    EXPECT_EQ(kvtest::PixelRgb(shot, 399, 224), 0xC04020u);
    EXPECT_EQ(kvtest::PixelRgb(shot, 399, 225), kTileColor);
    // The caption is counted rather than probed at fixed points, since the position of its white
    // pixels depends on the font.
    EXPECT_GT(CountColour(shot, QRect(8, 225, 384, 55), kCaptionWhite), 5);
    EXPECT_EQ(CountColour(shot, QRect(0, 225, 8, 55), kCaptionWhite), 0);  // inside the margin
}

TEST_F(PreviewTest, WithoutPixelsOrSizeTheGreyPlaceholderShows) {
    ui::CPreview preview;
    kvtest::CloseOnGui previewCloser(preview);
    Create(preview, "Sepia");
    PreviewImage noPixels = SolidPicture(16, 9, 0, 0, 0xFF);
    noPixels.pixels.clear();
    PreviewImage zeroWide = SolidPicture(16, 9, 0, 0, 0xFF);
    zeroWide.width = 0;
    PreviewImage shortBuffer = SolidPicture(16, 9, 0, 0, 0xFF);
    shortBuffer.pixels.resize(100);
    // Four ways to have nothing to draw: no bytes, a zero width with the bytes kept, 100 of the
    // 576 bytes needed, and an explicit clear.
    const std::function<void()> empties[] = {
        [&] { preview.SetPicture(noPixels); },
        [&] { preview.SetPicture(zeroWide); },
        [&] { preview.SetPicture(shortBuffer); },
        [&] { preview.ClearPicture(); },
    };
    for (size_t i = 0; i < std::size(empties); ++i) {
        SCOPED_TRACE(i);
        // A red picture goes in first each round, so the placeholder has to replace something and
        // cannot be left over from the previous case.
        OnGui([&] { preview.SetPicture(SolidPicture(4, 4, 0, 0, 0xFF)); });
        OnGui(empties[i]);
        const QImage shot = kvtest::GrabWindow(preview.Handle());
        EXPECT_EQ(kvtest::PixelRgb(shot, 160, 90), kPlaceholderFill);
        EXPECT_EQ(kvtest::PixelRgb(shot, 100, 60), kPlaceholderFill);  // no plus sign, no circle
        EXPECT_EQ(kvtest::PixelRgb(shot, 0, 90), kTileColor);          // the outline
        // Counting red over the whole 320 x 180 area also catches a picture drawn in part, as a
        // short buffer could leave.
        EXPECT_EQ(CountColour(shot, QRect(0, 0, 320, 180), 0xFF0000), 0);
    }
    kvtest::KeepPng(kvtest::GrabWindow(preview.Handle()), "preview_placeholder");
}

TEST_F(PreviewTest, TheCustomEntryShowsThePlusUntilCheckedAndForgetsItsPictureWhenUnchecked) {
    ui::CPreview preview;
    kvtest::CloseOnGui previewCloser(preview);
    Create(preview, "Custom LUT...");
    EXPECT_TRUE(preview.IsCustomEntry());
    // Set while unchecked: the plus hides it for now, but the tile must keep it, because checking
    // shows this green without another SetPicture.
    OnGui([&] { preview.SetPicture(SolidPicture(32, 18, 0x00, 0x80, 0x00)); });
    QImage shot = kvtest::GrabWindow(preview.Handle());
    kvtest::KeepPng(shot, "preview_custom_plus");
    // Circle of diameter 108 around (160, 90) in the tile colour, the plus across it in colour 21.
    EXPECT_EQ(kvtest::PixelRgb(shot, 160, 90), kPlaceholderFill);
    EXPECT_EQ(kvtest::PixelRgb(shot, 160 + 25, 90), kPlaceholderFill);
    // 25 right and 25 down is about 35 pixels from the centre, inside the radius of 54 but off
    // both arms of the plus, so the circle's own colour shows.
    EXPECT_EQ(kvtest::PixelRgb(shot, 160 + 25, 90 + 25), kTileColor);
    EXPECT_EQ(kvtest::PixelRgb(shot, 160 + 60, 90), kPlaceholderFill);  // outside the circle

    OnGui([&] { preview.SetChecked(true); });
    shot = kvtest::GrabWindow(preview.Handle());
    kvtest::KeepPng(shot, "preview_custom_checked");
    EXPECT_EQ(kvtest::PixelRgb(shot, 160, 90), 0x008000u);
    // At 320 wide the picture ends at row 179, so this is the caption strip, and x = 2 lies in its
    // left margin, clear of the text.
    EXPECT_EQ(kvtest::PixelRgb(shot, 2, 215), kCheckedFill);

    OnGui([&] { preview.SetChecked(false); });
    EXPECT_EQ(preview.Picture().width, 0);
    EXPECT_EQ(preview.Picture().height, 0);
    EXPECT_FALSE(preview.Picture().HasPixels());
    shot = kvtest::GrabWindow(preview.Handle());
    EXPECT_EQ(kvtest::PixelRgb(shot, 160 + 25, 90 + 25), kTileColor);  // the plus sign's circle again

    ui::CPreview plain;
    kvtest::CloseOnGui plainCloser(plain);
    Create(plain, "Sepia");
    // No picture is set here: the black one that a new tile holds is enough to show that
    // unchecking leaves it alone.
    OnGui([&] {
        plain.SetChecked(true);
        plain.SetChecked(false);
    });
    EXPECT_TRUE(plain.Picture().HasPixels());  // only the custom entry forgets
}

TEST_F(PreviewTest, AReleaseSends1536WithTheTilesIdInTheHighWord) {
    ui::CPreview preview;
    kvtest::CloseOnGui previewCloser(preview);
    Create(preview, "Sepia");
    OnGui([&] { kvtest::MousePress(preview.Handle(), {10, 10}); });
    // The press alone must send nothing; the command belongs to the release.
    EXPECT_TRUE(rig_.Commands().empty());
    OnGui([&] { kvtest::MouseRelease(preview.Handle(), {10, 10}); });
    ASSERT_EQ(rig_.Commands().size(), 1u);
    EXPECT_EQ(rig_.Commands()[0].id, 1536);
    // The id passed to SetCommandId in Create arrives here, while the command's own id is 1536, so
    // a receiver tells tiles apart by this field.
    EXPECT_EQ(rig_.Commands()[0].notifyCode, 1538);
    EXPECT_EQ(rig_.Commands()[0].control, preview.Handle());
}

TEST_F(PreviewTest, TheLivePreviewWindowStopsItsPreviewOnlyWhenItHasAWindow) {
    rig_.Core().OnCommand<SourcePreviewDesc>(12, [](SourcePreviewDesc&) { return 1; });
    {
        // Given a source but never created; the inner scope destroys it before the recorded codes
        // are checked.
        ui::CVideoContextPreview never;
        kvtest::CloseOnGui neverCloser(never);
        never.SetSourceId("tip-image");
    }
    EXPECT_TRUE(rig_.Core().Codes().empty());
    // Kept outside the lambda because the control is gone by the time the request is compared with
    // its handle.
    ui::WindowHandle window = platform::ui::kNoWindow;
    OnGui([&] {
        // Destroyed as the lambda ends, still on the GUI thread; by then the request must have
        // been sent and the window closed.
        ui::CVideoContextPreview live;
        live.SetSourceId("/dev/video0");
        const ui::Bounds bounds{0, 0, 160, 90};
        ASSERT_TRUE(live.Create(rig_.Parent(), "Static", platform::ui::WS_CHILD, &bounds, "", 0));
        window = live.Handle();
    });
    // Exactly one request is required, and asserting it first guards the read of record 0.
    ASSERT_EQ(rig_.Core().Codes(), (std::vector<uint32_t>{12}));
    const auto stop = rig_.Core().RecordAt<SourcePreviewDesc>(0);
    EXPECT_EQ(stop.window, window);
    EXPECT_EQ(stop.idText, "/dev/video0");
    EXPECT_EQ(stop.pathText, "");
    EXPECT_EQ(stop.kind, 3);
    EXPECT_FALSE(platform::ui::IsWindow(window));
}

}  // namespace
