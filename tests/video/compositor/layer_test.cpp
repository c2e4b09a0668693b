/*
 * Exercises a picture layer from the outside: frames go in through sendFrame or a shared picture,
 * canvas passes draw them, and single pixels of the result are compared. Slots for frames appear
 * in init, which needs a known native size, and a pass either initialises or draws. Most tests
 * therefore send a frame and run one pass to get slots, then send or change what they check and
 * pass again. One layer and one target surface serve a whole test, so its later steps build on the
 * ring and settings left by the earlier ones. The last group compares drawing over a cleared
 * canvas with drawing over a stale one.
 */
#include "video/compositor/layer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "compositor_test_support.h"
#include "platform/gfx/draw.h"

using kvtest::PixelAt;
using kvtest::Solid;
using vcapture::CMMFLayer;
using vcapture::FrameMask;

namespace {

constexpr uint32_t kBackground = 0xFF102030;  // opaque, B=0x30 G=0x20 R=0x10
const std::array<uint8_t, 4> kBackgroundPixel{0x30, 0x20, 0x10, 0xFF};

// A layer without context, shown 1:1 at the origin of a small canvas picture.
struct LayerFixture : ::testing::Test {
    static constexpr int kW = 16;
    static constexpr int kH = 12;
    CMMFLayer layer{nullptr};
    platform::gfx::Surface target{kW, kH};

    // This is the size on the canvas. The native size is separate and comes from the frames, so a
    // 32x24 frame is still drawn into these 16x12 pixels.
    void SetUp() override { layer.setSize({kW, kH}); }

    // Blue, green and red all get the same value, so one byte read back identifies the frame. The
    // buffer dies when this returns, so the layer has to copy the pixels within sendFrame.
    void sendBgra(uint8_t value) {
        const auto pixels = Solid(kW, kH, {value, value, value, 255});
        layer.sendFrame(pixels.data(), kW, kH, vcapture::kPixelBgra32, nullptr);
    }
    // One canvas pass over this layer: clear, init when needed, draw.
    void pass() {
        // Clearing each time means a pixel read afterwards was drawn in this very pass; a layer
        // that draws nothing shows the background, not its previous picture.
        platform::gfx::Clear(target.View(), kBackground);
        // Initialising and drawing exclude each other here: the pass that makes the slots leaves
        // the canvas at the background, and a picture shows from the next pass on.
        if (!layer.isInitialised()) CMMFLayer::init(&layer);
        else CMMFLayer::draw(&layer, target.View());
    }
    uint8_t shown() { return PixelAt(target, kW / 2, kH / 2)[0]; }
};

TEST_F(LayerFixture, RingShowsFramesInOrderWhenTheProducerOutrunsThePasses) {
    sendBgra(1);  // sets the native size; kept for the first slot, as there is none yet
    EXPECT_EQ(layer.getNativeSize(), (vcapture::LayerSize{kW, kH}));
    pass();
    ASSERT_TRUE(layer.isInitialised());
    // 10, 11 and 12 find room. A full ring refuses the newest frames instead of overwriting
    // waiting ones, so order is kept and 13 to 15 are lost.
    for (uint8_t v = 10; v <= 15; ++v) sendBgra(v);  // 13 to 15 find the ring full
    std::vector<uint8_t> seen;
    for (int i = 0; i < 5; ++i) {
        pass();
        seen.push_back(shown());
    }
    // Each draw moves on by one waiting frame. The first draw already goes from the kept frame 1
    // to 10, and once nothing waits, 12 is repeated.
    EXPECT_EQ(seen, (std::vector<uint8_t>{10, 11, 12, 12, 12}));
}

TEST_F(LayerFixture, RingKeepsTheLastFrameWhileTheProducerStalls) {
    sendBgra(1);
    pass();
    sendBgra(20);
    pass();
    EXPECT_EQ(shown(), 20);
    pass();
    pass();
    EXPECT_EQ(shown(), 20);
    // Two frames sent between passes are both shown, one per pass; the draw does not jump to the
    // newest.
    sendBgra(21);
    sendBgra(22);
    pass();
    EXPECT_EQ(shown(), 21);
    pass();
    EXPECT_EQ(shown(), 22);
}

TEST_F(LayerFixture, NothingIsDrawnBeforeTheFirstFrame) {
    pass();  // no native size yet: cannot initialise
    EXPECT_FALSE(layer.isInitialised());
    // A native size alone is enough for init, without any picture. The next pass then has slots
    // but no frame in them, and must leave the background untouched.
    layer.setNativeSize({kW, kH});
    pass();
    ASSERT_TRUE(layer.isInitialised());
    pass();
    EXPECT_EQ(PixelAt(target, 0, 0), kBackgroundPixel);
}

// A source that sends only when its picture changes (a still web page) may send its one picture
// before the slots exist, or at a new size: that picture shows, without a second one.
TEST_F(LayerFixture, TheOnePictureOfASourceShowsWhenItCameBeforeTheSlotsOrAtANewSize) {
    sendBgra(7);
    pass();
    pass();
    EXPECT_EQ(shown(), 7) << "sent before the first slots";

    // The size change drops the slots, so this picture and the next one both arrive while there
    // are none. The later one replaces the earlier, and the native size goes back to 16x12 with
    // it.
    const auto bigger = Solid(kW * 2, kH * 2, {60, 60, 60, 255});
    layer.sendFrame(bigger.data(), kW * 2, kH * 2, vcapture::kPixelBgra32, nullptr);
    sendBgra(8);  // back at the first size before any pass: the newest picture wins
    pass();
    pass();
    EXPECT_EQ(shown(), 8);
    EXPECT_EQ(layer.getNativeSize(), (vcapture::LayerSize{kW, kH}));

    layer.sendFrame(bigger.data(), kW * 2, kH * 2, vcapture::kPixelBgra32, nullptr);
    pass();
    pass();
    EXPECT_EQ(shown(), 60) << "sent at a new size";

    // Hiding drops the slots, so 9 arrives with nowhere to go and is kept until the layer is shown
    // again. The first pass after that makes slots and the second draws.
    layer.setVisible(false);
    sendBgra(9);
    layer.setVisible(true);
    pass();
    pass();
    EXPECT_EQ(shown(), 9) << "sent while hidden";
}

TEST_F(LayerFixture, BgrFramesAreExpandedOpaque) {
    const auto bgr = Solid(kW, kH, {0x11, 0x22, 0x33, 0}, 3);
    layer.sendFrame(bgr.data(), kW, kH, vcapture::kPixelBgr24, nullptr);
    pass();
    layer.sendFrame(bgr.data(), kW, kH, vcapture::kPixelBgr24, nullptr);
    pass();
    EXPECT_EQ(PixelAt(target, 3, 4), (std::array<uint8_t, 4>{0x11, 0x22, 0x33, 0xFF}));
}

TEST_F(LayerFixture, OwnMaskHidesPixelsOfBgrFramesOnlyWhenItsSizeMatches) {
    const auto bgr = Solid(kW, kH, {0x11, 0x22, 0x33, 0}, 3);
    FrameMask mask;
    mask.matrix = cv::Mat(kH, kW, CV_8UC1, cv::Scalar(255));
    // In the mask, 0 hides a pixel and 255 keeps it.
    mask.matrix.at<uint8_t>(0, 0) = 0;
    layer.sendFrame(bgr.data(), kW, kH, vcapture::kPixelBgr24, &mask);
    pass();
    layer.sendFrame(bgr.data(), kW, kH, vcapture::kPixelBgr24, &mask);
    pass();
    EXPECT_EQ(PixelAt(target, 0, 0), kBackgroundPixel);
    EXPECT_EQ(PixelAt(target, 1, 0), (std::array<uint8_t, 4>{0x11, 0x22, 0x33, 0xFF}));

    FrameMask other;
    // This mask has one row too many and is zero throughout. If it were used, the whole picture
    // would vanish, so a visible pixel at (0, 0) shows that it was ignored.
    other.matrix = cv::Mat(kH + 1, kW, CV_8UC1, cv::Scalar(0));
    layer.sendFrame(bgr.data(), kW, kH, vcapture::kPixelBgr24, &other);
    pass();
    EXPECT_EQ(PixelAt(target, 0, 0), (std::array<uint8_t, 4>{0x11, 0x22, 0x33, 0xFF}));
}

TEST_F(LayerFixture, RoundedCornersAreCutWhileCopyingNotInTheCallersPicture) {
    layer.setCornerRadii({6, 6, 6, 6});
    auto pixels = Solid(kW, kH, {200, 100, 50, 255});
    const auto original = pixels;
    FrameMask mask;
    mask.rounded = 1;
    layer.sendFrame(pixels.data(), kW, kH, vcapture::kPixelBgra32, &mask);
    pass();
    layer.sendFrame(pixels.data(), kW, kH, vcapture::kPixelBgra32, &mask);
    EXPECT_EQ(pixels, original);
    pass();
    EXPECT_EQ(PixelAt(target, 0, 0), kBackgroundPixel);
    EXPECT_EQ(PixelAt(target, kW - 1, kH - 1), kBackgroundPixel);
    EXPECT_EQ(PixelAt(target, kW / 2, kH / 2), (std::array<uint8_t, 4>{200, 100, 50, 255}));
    // With a radius of 6 on a width of 16, the top corners take columns 0 to 5 and 10 to 15.
    // Column 8 lies between them, so even its topmost pixel stays.
    EXPECT_EQ(PixelAt(target, kW / 2, 0), (std::array<uint8_t, 4>{200, 100, 50, 255}));
}

TEST_F(LayerFixture, FlipAndMirrorApplyWhileCopyingNeverToTheCallersBytes) {
    ASSERT_EQ(layer.getEffects()->size(), 2);
    EXPECT_STREQ(layer.getEffects()->at(0)->getName(), "Flip");
    EXPECT_STREQ(layer.getEffects()->at(1)->getName(), "Mirror");
    // Each pixel's blue byte tells its column, its green byte its row.
    std::vector<uint8_t> pixels(size_t(kW) * kH * 4);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            uint8_t* p = &pixels[(size_t(y) * kW + size_t(x)) * 4];
            p[0] = uint8_t(x);
            p[1] = uint8_t(y);
            p[2] = 0;
            p[3] = 255;
        }
    const auto original = pixels;
    struct Case {
        bool flip, mirror;
        int sourceX, sourceY;  // the source pixel shown at canvas (0, 0)
    } const cases[] = {{false, false, 0, 0}, {true, false, 0, kH - 1}, {false, true, kW - 1, 0}, {true, true, kW - 1, kH - 1}};
    // This frame gives the layer its size so that the pass can make slots; its picture is not
    // checked.
    layer.sendFrame(pixels.data(), kW, kH, vcapture::kPixelBgra32, nullptr);
    pass();
    for (const Case& c : cases) {
        // The effects act while a frame is copied in, so they must be set before the send. With
        // flip alone, canvas (0, 0) shows source (0, 11): blue 0, green 11. With both it shows
        // (15, 11).
        layer.getEffects()->at(0)->setEnabled(c.flip);
        layer.getEffects()->at(1)->setEnabled(c.mirror);
        layer.sendFrame(pixels.data(), kW, kH, vcapture::kPixelBgra32, nullptr);
        pass();
        EXPECT_EQ(PixelAt(target, 0, 0)[0], c.sourceX) << c.flip << c.mirror;
        EXPECT_EQ(PixelAt(target, 0, 0)[1], c.sourceY) << c.flip << c.mirror;
        EXPECT_EQ(pixels, original);
    }
    // The same holds for 24-bit frames, which go through the layer's own buffer.
    auto bgr = Solid(kW, kH, {0, 0, 0, 0}, 3);
    // Flip and mirror are still on from the last case, so the marked pixel at the top left must
    // appear at the bottom right, (15, 11).
    bgr[0] = 200;
    const auto bgrOriginal = bgr;
    layer.sendFrame(bgr.data(), kW, kH, vcapture::kPixelBgr24, nullptr);
    pass();
    EXPECT_EQ(bgr, bgrOriginal);
    EXPECT_EQ(PixelAt(target, kW - 1, kH - 1)[0], 200);
}

TEST_F(LayerFixture, RoundedCornersAreDrawnWithAMaskWhenTheFrameBringsNone) {
    layer.setCornerRadii({6, 6, 6, 6});
    sendBgra(1);
    pass();
    sendBgra(90);
    pass();
    EXPECT_EQ(PixelAt(target, 0, 0), kBackgroundPixel);
    EXPECT_EQ(shown(), 90);
    // Square corners again: the whole picture shows.
    layer.setCornerRadii({0, 0, 0, 0});
    pass();
    EXPECT_EQ(PixelAt(target, 0, 0)[0], 90);
}

TEST_F(LayerFixture, RoundedLayersBelowFivePixelsDrawNothing) {
    layer.setCornerRadii({1, 1, 1, 1});
    sendBgra(1);
    pass();
    sendBgra(90);
    layer.setSize({4, kH});
    pass();
    // Column 1 lies inside the 4-pixel-wide layer at half its height, away from the corners, so
    // background here means that the whole layer was left out.
    EXPECT_EQ(PixelAt(target, 1, kH / 2), kBackgroundPixel);
}

TEST_F(LayerFixture, SourceRectangleOutsideThePictureIsClipped) {
    sendBgra(1);
    pass();
    sendBgra(77);
    // The rectangle covers source columns 8 to 23, of which 8 to 15 exist. The scale stays 1:1, so
    // canvas columns 0 to 7 show the picture and 8 to 15 keep the background; the picture is not
    // stretched to fill the gap.
    layer.setSourceRect(kW / 2, 0, kW, kH);  // right half of it lies outside the picture
    pass();
    EXPECT_EQ(PixelAt(target, 1, 1)[0], 77);
    EXPECT_EQ(PixelAt(target, kW / 2 - 1, 1)[0], 77);
    EXPECT_EQ(PixelAt(target, kW / 2 + 1, 1), kBackgroundPixel);
    EXPECT_EQ(PixelAt(target, kW - 1, kH - 1), kBackgroundPixel);

    layer.setSourceRect(kW * 4, kH * 4, kW, kH);  // wholly outside
    pass();
    EXPECT_EQ(PixelAt(target, 1, 1), kBackgroundPixel);
}

// A rectangle equal to the whole native picture counts as "everything" and grows with it, from
// 16x12 to 32x24. Any other rectangle, such as 1, 2, 3, 4, is left as it was set.
TEST_F(LayerFixture, WholeSourceRectangleFollowsNativeSizeChanges) {
    sendBgra(1);
    layer.setSourceRect(0, 0, kW, kH);
    layer.setNativeSize({kW * 2, kH * 2});
    EXPECT_EQ(layer.getSourceRect(), (std::array<int32_t, 4>{0, 0, kW * 2, kH * 2}));
    layer.setSourceRect(1, 2, 3, 4);
    layer.setNativeSize({kW, kH});
    EXPECT_EQ(layer.getSourceRect(), (std::array<int32_t, 4>{1, 2, 3, 4}));
}

TEST_F(LayerFixture, FrameSizeChangeMakesNewSlotsAtTheNewSize) {
    sendBgra(1);
    pass();
    const auto bigger = Solid(kW * 2, kH * 2, {60, 60, 60, 255});
    layer.sendFrame(bigger.data(), kW * 2, kH * 2, vcapture::kPixelBgra32, nullptr);
    // The send itself drops the old slots, before any pass runs.
    EXPECT_FALSE(layer.isInitialised());
    pass();
    layer.sendFrame(bigger.data(), kW * 2, kH * 2, vcapture::kPixelBgra32, nullptr);
    pass();
    EXPECT_EQ(shown(), 60);
}

TEST_F(LayerFixture, HidingReleasesAndShowingMakesTheSlotsAgain) {
    sendBgra(1);
    pass();
    ASSERT_TRUE(layer.isInitialised());
    layer.setVisible(false);
    EXPECT_FALSE(layer.isInitialised());
    EXPECT_FALSE(layer.isVisible());
    layer.setVisible(true);
    // No new frame is needed to initialise again, as the native size survives hiding.
    pass();
    EXPECT_TRUE(layer.isInitialised());
}

TEST_F(LayerFixture, GarbageFramesAreIgnored) {
    const auto pixels = Solid(kW, kH, {1, 2, 3, 255});
    layer.sendFrame(nullptr, kW, kH, vcapture::kPixelBgra32, nullptr);
    layer.sendFrame(pixels.data(), -1, kH, vcapture::kPixelBgra32, nullptr);
    layer.sendFrame(pixels.data(), kW, kH, 7, nullptr);
    // The first accepted frame would set the native size, so a size still at zero shows that the
    // null pointer, the negative width and the unknown format were all refused.
    EXPECT_EQ(layer.getNativeSize(), (vcapture::LayerSize{0, 0}));
}

TEST_F(LayerFixture, SharedPictureIsDrawnInPlaceOfTheRing) {
    layer.setKind(5);
    auto shared = std::make_shared<vcapture::SharedPicture>();
    shared->picture.Resize(kW, kH);
    platform::gfx::Clear(shared->picture.View(), 0xFF0000FF);
    layer.setSharedPicture(shared);
    pass();
    ASSERT_TRUE(layer.isInitialised());
    EXPECT_EQ(layer.getNativeSize(), (vcapture::LayerSize{kW, kH}));
    pass();
    EXPECT_EQ(PixelAt(target, 2, 2), (std::array<uint8_t, 4>{0xFF, 0, 0, 0xFF}));
    {
        // The layer reads this same picture, so the change shows on the next pass without setting
        // it again. The inner scope releases the mutex before that pass runs on this thread.
        std::lock_guard<std::mutex> lock(shared->lock);
        platform::gfx::Clear(shared->picture.View(), 0xFF00FF00);
    }
    pass();
    EXPECT_EQ(PixelAt(target, 2, 2), (std::array<uint8_t, 4>{0, 0xFF, 0, 0xFF}));
    // Stopping the capture releases it; the layer waits for the next picture.
    CMMFLayer::deInit(&layer);
    pass();
    EXPECT_FALSE(layer.isInitialised());
}

// The lowest layer fills the canvas with the background itself only where its frame does not
// cover it opaquely; drawn over a stale canvas it gives exactly the frame over a cleared one.
TEST(LowestLayer, DrawsAsOverAClearedCanvasWhateverTheCanvasHeld) {
    constexpr int kW = 16, kH = 12;
    using Setup = std::function<void(CMMFLayer&)>;
    // Builds a step that sends a one-colour frame. hole is a pixel index counted from the top
    // left, made fully transparent; -1 means none. Values are captured by copy because the step
    // runs after this call has returned.
    const auto frame = [](std::array<uint8_t, 4> pixel, int hole = -1) {
        return [pixel, hole](CMMFLayer& layer) {
            auto pixels = Solid(kW, kH, pixel);
            if (hole >= 0) std::fill_n(pixels.begin() + 4 * hole, 4, uint8_t(0));
            layer.sendFrame(pixels.data(), kW, kH, vcapture::kPixelBgra32, nullptr);
        };
    };
    // The same for a shared picture, with the hole in row 0. The opaque flag is given by the
    // caller and not derived from the pixels, so a picture with a hole has to leave it false.
    const auto shared = [](bool opaque, int hole) {
        return [opaque, hole](CMMFLayer& layer) {
            layer.setKind(5);
            auto picture = std::make_shared<vcapture::SharedPicture>();
            picture->picture.Resize(kW, kH);
            platform::gfx::Clear(picture->picture.View(), 0xFF0000FF);
            if (hole >= 0) std::memset(picture->picture.Row(0) + 4 * hole, 0, 4);
            picture->opaque = opaque;
            layer.setSharedPicture(picture);
        };
    };
    const std::array<uint8_t, 4> opaque{10, 20, 30, 255};
    struct Case {
        const char* name;
        Setup frame;
        Setup place;
    };
    // The cases cover both sides of the choice. Scaled past every edge spans columns -2 to 18 and
    // rows -3 to 12, so nothing is left to fill. Moved right leaves columns 0 and 1 bare, moved up
    // leaves row 11, and narrower leaves column 15.
    const Case cases[] = {
        {"opaque, covering", frame(opaque), [](CMMFLayer&) {}},
        {"opaque, scaled past every edge", frame(opaque), [](CMMFLayer& l) { l.setPosition({-2, -3}); l.setSize({kW + 5, kH + 4}); }},
        {"opaque, a cut-out scaled up", frame(opaque), [](CMMFLayer& l) { l.setSourceRect(2, 2, kW / 2, kH / 2); }},
        {"translucent", frame({40, 40, 40, 128}), [](CMMFLayer&) {}},
        {"one transparent pixel", frame(opaque, 5), [](CMMFLayer&) {}},
        {"moved right", frame(opaque), [](CMMFLayer& l) { l.setPosition({2, 0}); }},
        {"moved up", frame(opaque), [](CMMFLayer& l) { l.setPosition({0, -1}); }},
        {"narrower", frame(opaque), [](CMMFLayer& l) { l.setSize({kW - 1, kH}); }},
        {"cut-out past the picture", frame(opaque), [](CMMFLayer& l) { l.setSourceRect(0, 0, kW + 4, kH); }},
        {"rounded corners", frame(opaque), [](CMMFLayer& l) { l.setCornerRadii({4, 4, 4, 4}); }},
        {"shared, marked opaque", shared(true, -1), [](CMMFLayer&) {}},
        {"shared, unmarked with a hole", shared(false, 3), [](CMMFLayer&) {}},
    };
    for (const Case& c : cases) {
        CMMFLayer layer{nullptr};
        layer.setSize({kW, kH});
        c.frame(layer);
        ASSERT_TRUE(CMMFLayer::init(&layer)) << c.name;
        // The first call gave init its native size; this one delivers the picture again now that
        // the layer is initialised. Placement follows, so it acts on a layer that already has its
        // picture.
        c.frame(layer);
        c.place(layer);
        platform::gfx::Surface cleared{kW, kH}, stale{kW, kH};
        platform::gfx::Clear(cleared.View(), kBackground);
        CMMFLayer::draw(&layer, cleared.View());
        // Green differs from the background, so any pixel that is neither covered nor filled makes
        // its row differ. The second draw has no newer frame and repeats the same picture, which
        // keeps the two surfaces comparable.
        platform::gfx::Clear(stale.View(), 0xFF00FF00);
        CMMFLayer::drawOnBackground(&layer, stale.View(), kBackground);
        int different = 0;
        // Counts differing rows, comparing just the 16 visible pixels of each.
        for (int y = 0; y < kH; ++y) different += std::memcmp(cleared.Row(y), stale.Row(y), size_t(kW) * 4) != 0;
        EXPECT_EQ(different, 0) << c.name;
    }
}

// Counts the calls and leaves the image alone, so any pixel drawn in a text test would come from
// the layer itself.
struct CountingText : vcapture::ILayerText {
    void drawText(CMMFLayer&, platform::gfx::ImageView) override { ++calls; }
    int calls = 0;
};

TEST_F(LayerFixture, TextSourceDrawsItselfWhileShown) {
    CountingText text;
    sendBgra(1);
    pass();
    layer.setTextSource(&text);
    pass();
    EXPECT_EQ(text.calls, 1);
    layer.setTextShown(false);
    pass();
    EXPECT_EQ(text.calls, 1);
    // With the text switched off, the frame sent earlier does not take its place: the layer draws
    // nothing.
    EXPECT_EQ(PixelAt(target, 0, 0), kBackgroundPixel);
}

}  // namespace
