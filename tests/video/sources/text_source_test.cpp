/*
 * Follows text from its raw string to the pictures a layer receives: preparing the characters,
 * converting the colour, rendering, scrolling and turning, and finally the source's own thread.
 * The rendering cases call the drawing functions directly and carry the scroll position from one
 * picture to the next in a variable that each call updates. The thread cases run a real source on
 * a manual clock with a layer that records what arrives, so intervals and picture counts can be
 * checked exactly. Plain text takes another way: the layer is given the source and draws the text
 * itself, so no pictures are pushed for it.
 */
#include "video/sources/text_source.h"

#include <gtest/gtest.h>

#include <mutex>
#include <numbers>
#include <string>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "platform/gfx/draw.h"
#include "platform/sys/clock.h"
#include "tests/tools/wait_for.h"
#include "video/compositor/video_context.h"
#include "video/sources/text_picture.h"
#include "video/sources/text_preparation.h"

using vcapture::PrepareText;

namespace {

TEST(TextPreparation, CapsAndPlaceholder) {
    // Mode 1 raises the first letter after white space, mode 2 the first letter of a sentence, and
    // a carriage return also begins a sentence. An unknown mode such as 7 leaves the text alone.
    // The placeholder for empty text goes through the same step, and each invalid UTF-8 byte here
    // becomes one U+FFFD.
    struct Case {
        const char* text;
        int32_t caps;
        const char* shown;
    } const cases[] = {
        {"", 0, "Enter the text..."},
        {"", 1, "Enter The Text..."},
        {"hello big world", 0, "hello big world"},
        {"hello big world", 1, "Hello Big World"},
        {"one. two! three?\nfour", 2, "One. Two! Three?\nFour"},
        {"hello\tbig  world", 1, "Hello\tbig  World"},
        {"élan. übel", 2, "Élan. Übel"},
        {"straße ǆemal", 1, "Straße Ǆemal"},
        {"a\r b", 2, "A\r B"},
        {"\xff\xfe x", 1, "\xef\xbf\xbd\xef\xbf\xbd X"},
        {"keep", 7, "keep"},
    };
    for (const Case& c : cases) EXPECT_EQ(PrepareText(c.text, c.caps), c.shown) << c.text << " caps " << c.caps;
}

TEST(TextColor, NoChannelIsEverZero) {
    // The input has red in its lowest byte, the result has it in bits 16 to 23 under a full alpha,
    // and a channel of 0 is raised to 1. So 0x123456 gives red 56, green 34, blue 12, and black
    // text still differs from an all-zero background.
    EXPECT_EQ(vcapture::TextColor(0x0000FF), 0xFFFF0101u);
    EXPECT_EQ(vcapture::TextColor(0x000000), 0xFF010101u);
    EXPECT_EQ(vcapture::TextColor(0x123456), 0xFF563412u);
}

// The brightest pixel of a picture drawn with a large solid block.
cv::Vec3b Brightest(const cv::Mat& bgr) {
    cv::Mat red;
    // Channel 2 of a BGR picture is red, so this finds the strongest red and suits only text whose
    // colour contains it.
    cv::extractChannel(bgr, red, 2);
    cv::Point at;
    cv::minMaxLoc(red, nullptr, nullptr, nullptr, &at);
    return bgr.at<cv::Vec3b>(at);
}

TEST(TextPicture, RedTextKeepsBlueAndGreenAtOne) {
    TextFormat format;
    format.clr = 0x0000FF;
    format.size = 40;
    format.flags = vcapture::kTextScroll;
    int32_t scroll = vcapture::kScrollUnset;
    // U+2588 is the full block: its solid inside has pixels untouched by edge smoothing, so the
    // exact colour can be compared.
    const cv::Mat picture = vcapture::RenderTextPicture("\u2588\u2588", format, 400, 200, scroll);
    ASSERT_EQ(picture.type(), CV_8UC3);
    EXPECT_EQ(picture.size(), cv::Size(400, 200));
    EXPECT_EQ(Brightest(picture), cv::Vec3b(1, 1, 255));

    // The plain path draws the same colour on the canvas.
    platform::gfx::Surface canvas(400, 200);
    platform::gfx::Clear(canvas.View(), 0);
    platform::gfx::DrawText(canvas.View(), "\u2588\u2588", {0, 0, 400, 200}, vcapture::TextStyleOf(format, 100));
    cv::Mat bgr;
    cv::cvtColor(canvas.View().Mat(), bgr, cv::COLOR_BGRA2BGR);
    EXPECT_EQ(Brightest(bgr), cv::Vec3b(1, 1, 255));
}

TEST(TextPicture, ScrollStartsAtFourFifthsAndStepsLeft) {
    TextFormat format;
    format.flags = vcapture::kTextScroll;
    format.scrollValue = 2;
    int32_t scroll = vcapture::kScrollUnset;
    std::vector<int32_t> positions;
    for (int i = 0; i < 3; ++i) {
        vcapture::RenderTextPicture("news", format, 1280, 100, scroll);
        positions.push_back(scroll);
    }
    // The start is 1280 * 4 / 5 = 1024, and the variable already holds the position after the
    // step: 1024 - 3 = 1021, then 3 less for each further picture.
    EXPECT_EQ(positions, (std::vector<int32_t>{1021, 1018, 1015}));
    scroll = -1281;  // gone past the left edge: starts again
    vcapture::RenderTextPicture("news", format, 1280, 100, scroll);
    EXPECT_EQ(scroll, 1021);
    format.scrollValue = 0;  // stands still at the left
    vcapture::RenderTextPicture("news", format, 1280, 100, scroll);
    EXPECT_EQ(scroll, 1021);
}

TEST(TextPicture, RotationTurnsTheTextBoxAboutItsMiddleOntoTheLayersMiddle) {
    // The arguments are the text's box, the layer's width and height, and the angle in degrees.
    // The result maps picture points, with y pointing down, so a positive angle turns clockwise on
    // screen.
    const cv::Mat whole = vcapture::TextRotation({0, 0, 1280, 100}, 1280, 100, 90);
    std::vector<cv::Point2f> points{{640, 50}, {0, 0}}, turned;
    cv::perspectiveTransform(points, turned, whole);
    EXPECT_NEAR(turned[0].x, 640, 0.01);
    EXPECT_NEAR(turned[0].y, 50, 0.01);
    EXPECT_NEAR(turned[1].x, 690, 1.0);  // (-640, -50) turned by a quarter: (50, -640)
    EXPECT_NEAR(turned[1].y, -590, 1.0);
    // A box in the top-left corner: its middle lands on the layer's middle.
    const cv::Mat corner = vcapture::TextRotation({0, 0, 200, 40}, 1200, 200, 30);
    points = {{100, 20}, {0, 20}};
    cv::perspectiveTransform(points, turned, corner);
    EXPECT_NEAR(turned[0].x, 600, 0.01);
    EXPECT_NEAR(turned[0].y, 100, 0.01);
    // The point lies 100 left of the box's middle. Turned by 30 degrees it sits about 86.6 left of
    // and 50 above the layer's middle, near (513.4, 50).
    EXPECT_NEAR(turned[1].x, 600 - 100 * std::cos(std::numbers::pi / 6), 0.2);
    EXPECT_NEAR(turned[1].y, 100 - 100 * std::sin(std::numbers::pi / 6), 0.2);
}

// Turned text that fits its layer shows all of its ink: as much as the upright text, and none
// of it on the layer's edge. Moving text crosses the layer's middle along its turned line.
TEST(TextPicture, TurnedTextStaysWholeInsideItsLayer) {
    const auto ink = [](const cv::Mat& bgr) {
        cv::Mat grey;
        cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
        return grey;
    };
    struct Case {
        uint32_t flags;
        int32_t scrollValue;
        int32_t width, height;
    } const cases[] = {
        {vcapture::kTextOutline, 0, 1200, 200},
        {vcapture::kTextOutline, 0, 600, 600},
        {vcapture::kTextScroll, 0, 1200, 200},
        {vcapture::kTextScroll, 40, 1200, 200},
        {vcapture::kTextOutline | vcapture::kTextScroll, 40, 600, 600},
    };
    for (const Case& c : cases) {
        TextFormat format;
        format.size = 24;
        format.flags = c.flags;
        format.scrollValue = c.scrollValue;
        format.strokeWidth = 2;
        int upright = 0;
        // 0 has to stay first: its ink count is the measure for the other angles.
        for (int32_t degrees : {0, 30, 90, 180}) {
            format.rotate = degrees;
            int32_t scroll = vcapture::kScrollUnset;
            // Moving text: the frame of a whole pass that shows the most of it.
            int most = 0;
            cv::Rect drawn;
            // Still text needs one picture. Moving text gets twice the width divided by the scroll
            // value, for example 2 * 1200 / 40 = 60 pictures, so that it can cross the layer.
            for (int step = 0; step < (c.scrollValue ? 2 * c.width / c.scrollValue : 1); ++step) {
                const cv::Mat grey = ink(vcapture::RenderTextPicture("Kv 42", format, c.width, c.height, scroll));
                ASSERT_EQ(grey.size(), cv::Size(c.width, c.height));
                const int count = cv::countNonZero(grey);
                if (count > most) {
                    most = count;
                    drawn = cv::boundingRect(grey);
                }
            }
            const std::string what = std::to_string(c.flags) + "/" + std::to_string(c.scrollValue) + " on " +
                                     std::to_string(c.width) + "x" + std::to_string(c.height) + " at " +
                                     std::to_string(degrees);
            if (degrees == 0) {
                upright = most;
                // An almost empty upright picture would make the comparison below meaningless, so
                // the case ends here.
                ASSERT_GT(upright, 500) << what;
                continue;
            }
            // Turning resamples the edges, so the counts cannot match exactly; a loss of up to a
            // fifth is accepted.
            EXPECT_GT(most, upright * 8 / 10) << what;
            // Text cut off by the layer would have ink in the outermost row or column, so the box
            // must keep at least one empty pixel on each side.
            EXPECT_GT(drawn.x, 0) << what;
            EXPECT_GT(drawn.y, 0) << what;
            EXPECT_LT(drawn.x + drawn.width, c.width) << what;
            EXPECT_LT(drawn.y + drawn.height, c.height) << what;
        }
    }
}

TEST(TextPicture, CarelessSizesAndTextRenderWithoutACrash) {
    TextFormat format;
    format.flags = vcapture::kTextOutline | vcapture::kTextScroll;
    format.scrollValue = 5;
    format.rotate = 45;
    int32_t scroll = vcapture::kScrollUnset;
    EXPECT_TRUE(vcapture::RenderTextPicture("x", format, 0, 100, scroll).empty());
    EXPECT_TRUE(vcapture::RenderTextPicture("x", format, 100, 0, scroll).empty());
    // 2^20 by 2^20 pixels at three bytes each would take over three terabytes; the renderer must
    // answer with an empty picture instead of trying.
    EXPECT_TRUE(vcapture::RenderTextPicture("x", format, 1 << 20, 1 << 20, scroll).empty());
    // The text is a broken UTF-8 sequence followed by a four-byte character, and the width is
    // negative; a picture is still expected.
    EXPECT_FALSE(vcapture::RenderTextPicture("\xc3\x28\xf0\x9f\x98\x80", format, -300, 80, scroll).empty());
    EXPECT_FALSE(vcapture::RenderTextPicture(std::string(1000, 'w'), format, 1, 1, scroll).empty());
}

TEST(TextPicture, OutlinedTextIsNotCutAtThePlainTextHeight) {
    TextFormat format;
    format.size = 40;  // outlines of 100 px; the same text in points is about 53 px
    format.flags = vcapture::kTextOutline;
    int32_t scroll = vcapture::kScrollUnset;
    const cv::Mat picture = vcapture::RenderTextPicture("Hg", format, 400, 300, scroll);
    cv::Mat grey;
    cv::cvtColor(picture, grey, cv::COLOR_BGR2GRAY);
    const cv::Rect drawn = cv::boundingRect(grey);
    // The g reaches below the baseline. A bottom edge past 90 shows that the picture was not cut
    // at the roughly 53 px of plain text, and the upper limit catches outlines drawn far too
    // large.
    EXPECT_GT(drawn.y + drawn.height, 90);
    EXPECT_LT(drawn.y + drawn.height, 140);
}

TEST(TextPicture, BlinkHalfPeriodIsTheBlinkValueAndNeverZero) {
    // Zero and negative values fall back to 50 ms. The value 1 stays 1, so 50 is a default and not
    // a lower limit.
    const std::pair<int32_t, int32_t> cases[] = {{0, 50}, {-20, 50}, {1, 1}, {300, 300}};
    for (const auto& [value, ms] : cases) {
        TextFormat format;
        format.blinkValue = value;
        EXPECT_EQ(vcapture::BlinkHalfPeriodMs(format), ms) << value;
    }
}

// A layer that notes when each picture arrived on the manual clock, its format and whether it
// came with the source's own mask and the rounded-corner request.
class RecordingLayer : public vcapture::CMMFLayer {
public:
    RecordingLayer(vcapture::CVideoContext* context, platform::sys::ManualClock& clock)
        : CMMFLayer(context), clock_(clock) {}
    struct Frame {
        int64_t ms;
        int32_t format;
        bool masked;
    };
    void sendFrame(const uint8_t* pixels, int32_t width, int32_t height, int32_t format,
                   const vcapture::FrameMask* mask) override {
        {
            // The source's thread writes while the test reads, hence the lock. It is released
            // before the picture goes on to the real layer, so that work never runs under it.
            std::lock_guard<std::mutex> guard(lock_);
            frames_.push_back({clock_.Ns() / 1000000, format,
                               mask && mask->rounded == 1 && mask->matrix.cols == width && mask->matrix.rows == height});
        }
        CMMFLayer::sendFrame(pixels, width, height, format, mask);
    }
    std::vector<Frame> frames() const {
        std::lock_guard<std::mutex> guard(lock_);
        return frames_;
    }

private:
    platform::sys::ManualClock& clock_;
    mutable std::mutex lock_;
    std::vector<Frame> frames_;
};

struct TextThread : ::testing::Test {
    vcapture::CVideoContext* context = new vcapture::CVideoContext();
    platform::sys::ManualClock clock;
    std::unique_ptr<RecordingLayer> layer = std::make_unique<RecordingLayer>(context, clock);
    // The layer was built on the context, so it must go first. Members are destroyed only after
    // this body, which would be too late.
    ~TextThread() override {
        layer.reset();
        context->deleteContext();
    }
    // Until the source's thread has gone through a few seconds of rounds from now.
    bool waitSeconds(int64_t seconds) {
        // The tests never move the clock themselves; it advances through the waits of the running
        // source, so this succeeds only while a source is started.
        const int64_t until = clock.Ns() + seconds * 1000000000;
        return kvtest::WaitUntil([&] { return clock.Ns() >= until; });
    }
};

TEST_F(TextThread, ScrollingTextIsPushedEveryFiveMillisecondsWithItsMask) {
    layer->setSize({640, 80});
    vcapture::CTextSource source(*layer, clock);
    TextFormat format;
    format.flags = vcapture::kTextScroll;
    format.scrollValue = 4;
    source.setFormat(format);
    source.start();
    // Six pictures give five intervals to compare.
    ASSERT_TRUE(kvtest::WaitUntil([&] { return layer->frames().size() >= 6; }));
    source.stop();
    const auto frames = layer->frames();
    EXPECT_GE(frames[0].ms, 500);  // the thread's first push waits half a second
    for (size_t i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].format, vcapture::kPixelBgr24);
        EXPECT_TRUE(frames[i].masked);
        if (i > 0) {
            EXPECT_EQ(frames[i].ms - frames[i - 1].ms, 5) << i;
        }
    }
    // Scrolling text arrives as finished pictures, so the layer must not hold the source for
    // drawing as well.
    EXPECT_EQ(layer->getTextSource(), nullptr);
}

TEST_F(TextThread, StillTextRendersAfterEachChangeThenRests) {
    layer->setSize({640, 80});
    vcapture::CTextSource source(*layer, clock);
    TextFormat format;
    format.flags = vcapture::kTextOutline;
    source.setFormat(format);
    source.start();
    // The first round finds the rotation new (twice), the next renders once more, then none.
    ASSERT_TRUE(waitSeconds(5));
    // Five seconds of rounds have passed on the clock, so a thread that kept rendering would show
    // far more than three pictures.
    EXPECT_EQ(layer->frames().size(), 3u);
    layer->setSize({320, 80});
    ASSERT_TRUE(waitSeconds(5));
    EXPECT_EQ(layer->frames().size(), 6u);
    source.setPaused(true);
    source.setText("new words");  // shown at once, paused or not
    // Checked without waiting: setText must have delivered the picture by the time it returns.
    EXPECT_EQ(layer->frames().size(), 7u);
    source.stop();
    source.setText("stopped");
    EXPECT_EQ(layer->frames().size(), 7u);
}

TEST(TextSource, StartsOnlyInAnActiveScene) {
    auto* context = new vcapture::CVideoContext();
    {
        vcapture::CMMFLayer layer(context);
        vcapture::CTextSource source(layer);
        // Starting in an inactive scene is quietly refused, and activating the scene later does
        // not make up for it: start is called again below.
        context->setActive(false, false);
        source.start();
        EXPECT_FALSE(source.isRunning());
        context->setActive(true, false);
        source.start();
        EXPECT_TRUE(source.isRunning());
        EXPECT_EQ(layer.getTextSource(), &source);  // plain text: the layer draws it
        source.stop();
        EXPECT_FALSE(source.isRunning());
        TextFormat outlined;
        outlined.flags = vcapture::kTextOutline;
        source.setFormat(outlined);
        // An outline cannot use the layer's plain drawing, so the source must not be registered
        // there after the format changes.
        EXPECT_EQ(layer.getTextSource(), nullptr);
    }
    context->deleteContext();
}

}  // namespace
