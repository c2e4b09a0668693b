// The effect slider (curves, track ends, binding rules, reset, painting), the volume slider and
// the roll bar, against a fake core that keeps the effects' values.
#include <gtest/gtest.h>

#include "tests/tools/fake_effects.h"
#include "tests/tools/screenshot.h"
#include "tests/tools/ui_input.h"
#include "tests/tools/ui_rig.h"
#include "view/roll_bar.h"
#include "view/slider_control.h"
#include "view/vol_slider.h"

namespace {

using kvtest::OnGui;
using kvtest::Param;
namespace pui = platform::ui;

// Codes of the requests as the core records them: 66 fetches an effect, 67 applies one. The tests
// compare whole lists of codes, so the order and number of requests count as well.
constexpr uint32_t kGet = 66;
constexpr uint32_t kApply = 67;
constexpr uint32_t kBlue = 0x057AFB;   // theme colour 9: the value line
constexpr uint32_t kGrey = 0x7B7B7B;   // theme colour 56: track and mark
constexpr uint32_t kWhite = 0xFFFFFF;  // theme colour 47: the knob

// The colour in the pixel column x within two rows of y.
bool HasInColumn(const QImage& picture, int x, int y, uint32_t rgb) {
    // Five rows are tried, so the check does not depend on the exact row or thickness of a thin
    // line.
    for (int row = y - 2; row <= y + 2; ++row)
        if (kvtest::PixelRgb(picture, x, row) == rgb) return true;
    return false;
}

// At 100 %: g = 6, so a 206-pixel slider has d = 200 and position = (x - 6) / 2 inside the ends.
constexpr int kWidth = 206;
// The painting test takes its baseline from this height: 32 - 6 = 26.
constexpr int kHeight = 32;

class SliderTest : public ::testing::Test {
protected:
    // The effects attach to the rig's core, so rig_ has to be declared, and thereby built, before
    // effects_.
    SliderTest() : effects_(rig_.Core()) {}

    // Caption and binding must be set before the window exists, because creation already looks up
    // the bound parameter by its caption and sets the first position from it.
    void Create(const std::string& caption, const EffectParamDesc& effect) {
        slider_.SetText(caption);
        slider_.SetBinding(effect);
        OnGui([&] { ASSERT_TRUE(slider_.Create(rig_.Parent(), {10, 10, kWidth, kHeight})); });
    }
    // Gives the core's own entry, not the slider's copy, so a test sees what really arrived. The
    // effect must have been added before, as the result of Find is used unchecked; a bad entry
    // index throws.
    const EffectParamEntry& Kept(const std::string& effect, size_t entry = 0) {
        return effects_.Find(effect)->entries.at(entry);
    }

    kvtest::UiRig rig_;
    kvtest::FakeEffects effects_;
    ui::CSliderControl slider_;
    // Declared last and therefore destroyed first, while the slider it refers to and the rig that
    // holds the parent window still exist.
    kvtest::CloseOnGui sliderCloser_{slider_};
};

struct CurveCase {
    // Only labels a failure. The curve under test follows from the range and the default:
    // -100..100 with default 0 is bipolar, while -90..90 with default 0 is linear.
    const char* curve;
    float minimum, maximum, defaultValue;
    int position;
    float value;
};

// The bipolar rows fit the distance from 50, squared, divided by 50 and cut to a whole number.
// Position 75 gives 25 x 25 / 50 = 12, so 62 %, and -100 + 200 x 0.62 = 24. At 49 and 51 the
// distance shrinks to 0, which makes a small dead zone around the centre. The quadratic rows fit
// position squared over 100: 90 gives 81.
TEST_F(SliderTest, EachCurveGivesItsValuesAtItsNamedPositionsAndBothEnds) {
    const CurveCase cases[] = {
        {"bipolar", -100, 100, 0, 0, -100},   {"bipolar", -100, 100, 0, 49, 0},   {"bipolar", -100, 100, 0, 50, 0},
        {"bipolar", -100, 100, 0, 51, 0},     {"bipolar", -100, 100, 0, 75, 24},  {"bipolar", -100, 100, 0, 100, 100},
        {"bipolar", 0, 200, 100, 75, 124},    {"bipolar", 0, 200, 100, 100, 200}, {"quadratic", 0, 100, 0, 0, 0},
        {"quadratic", 0, 100, 0, 50, 25},     {"quadratic", 0, 100, 0, 90, 81},   {"quadratic", 0, 100, 0, 100, 100},
        {"quadratic", 0, 255, 0, 100, 255},   {"linear", 0, 360, 0, 0, 0},        {"linear", 0, 360, 0, 50, 180},
        {"linear", 0, 360, 0, 100, 360},      {"linear", 0, 90, 0, 50, 45},       {"linear", -90, 90, 0, 25, -45},
        {"linear", 0, 50, 0, 30, 15},         {"linear", 0, 1, 1, 100, 1},        {"linear", 0, 1, 1, 0, 0},
    };
    for (const CurveCase& c : cases) {
        SCOPED_TRACE(std::string(c.curve) + " " + std::to_string(c.minimum) + ".." + std::to_string(c.maximum) +
                     " at " + std::to_string(c.position));
        const EffectParamEntry curve = Param("Amount", c.minimum, c.maximum, c.defaultValue);
        // The curve answers with a percentage of the range, not with a value, so the range is
        // applied here. For 0..200 at position 75 that is 0 + 200 x 62 / 100 = 124.
        const float u = static_cast<float>(ui::SliderCurvePercent(c.position, curve));
        EXPECT_FLOAT_EQ(c.minimum + (c.maximum - c.minimum) * u / 100.0f, c.value);
    }
}

TEST_F(SliderTest, ADragSendsEveryStepToTheCoreAndReachesBothEndsOfTheTrack) {
    effects_.Add(kvtest::MakeEffect("Vignette", {Param("Amount", -100, 100, 0)}));
    Create("Vignette", *effects_.Find("Vignette"));
    EXPECT_EQ(slider_.Position(), 50);  // no stored position: the value as a percent of the range
    // Forgets whatever was recorded while the slider was created, so the list checked at the end
    // holds the drag alone.
    rig_.Core().ClearCalls();
    struct Step {
        int x;
        int position;
        float value;
    };
    // Inside the first g/2 pixels after the inset: 0; past d - g/2: 100.
    const Step steps[] = {{8, 0, -100}, {9, 1, -96}, {106, 50, 0}, {156, 75, 24}, {203, 98, 92}, {204, 100, 100},
                          {400, 100, 100}, {-50, 0, -100}};
    // The press already applies the first step, and the loop then moves to the same x again. That
    // repeat is the extra 1 in the expected number of requests.
    OnGui([&] { kvtest::MousePress(slider_.Handle(), {steps[0].x, 20}); });
    for (const Step& step : steps) {
        SCOPED_TRACE("x " + std::to_string(step.x));
        OnGui([&] { kvtest::MouseMove(slider_.Handle(), {step.x, 20}); });
        EXPECT_EQ(slider_.Position(), step.position);
        // Position and value are both kept by the core. At x 9 the position is (9 - 6) / 2 = 1,
        // the curve gives 50 - 49 x 49 / 50 = 2 %, and the value becomes -100 + 200 x 0.02 = -96.
        EXPECT_EQ(Kept("Vignette").position, step.position);
        EXPECT_FLOAT_EQ(Kept("Vignette").value, step.value);
    }
    OnGui([&] {
        // The release must not apply its own place: x 10 would mean position 2, yet the slider
        // stays at the 0 of the last move.
        kvtest::MouseRelease(slider_.Handle(), {10, 20});
        kvtest::MouseMove(slider_.Handle(), {106, 20});  // no capture: no change
    });
    EXPECT_EQ(slider_.Position(), 0);
    // The name is the caption: nothing is asked, only applied, once per press and per move.
    const auto codes = rig_.Core().Codes();
    // Steps that leave the position as it was, such as x 400 after x 204, are sent all the same: 1
    // press + 8 moves = 9 requests.
    EXPECT_EQ(codes, std::vector<uint32_t>(1 + std::size(steps), kApply));
}

TEST_F(SliderTest, AParameterSliderRefreshesFirstAndChangesOnlyItsParameterOnTheFirstOnesCurve) {
    effects_.Add(kvtest::MakeEffect("Color Balance", {Param("Red", -100, 100, 0), Param("Green", 0, 100, 0)}));
    Create("Green", *effects_.Find("Color Balance"));
    rig_.Core().ClearCalls();
    // Changed in the core alone, after the slider got its binding. If the slider sent its old copy
    // back, this 33 would be lost.
    effects_.Find("Color Balance")->entries[0].value = 33;  // changed elsewhere meanwhile
    OnGui([&] { slider_.ApplyPosition(75); });
    EXPECT_EQ(rig_.Core().Codes(), (std::vector<uint32_t>{kGet, kApply}));
    const auto applied = rig_.Core().RecordAt<EffectParamDesc>(1);
    // The other parameter travels under this placeholder name, which is how the core knows to
    // leave its kept value alone.
    EXPECT_EQ(applied.entries[0].name, "__unused__");
    EXPECT_EQ(applied.entries[1].name, "Green");
    // The range of "Green" by itself would select the quadratic curve and give 75 x 75 / 100 = 56.
    // The first parameter decides for the whole effect, so the result is 62.
    EXPECT_FLOAT_EQ(Kept("Color Balance", 1).value, 62);  // the bipolar curve of "Red"
    EXPECT_EQ(Kept("Color Balance", 1).position, 75);
    EXPECT_FLOAT_EQ(Kept("Color Balance", 0).value, 33);  // untouched
}

TEST_F(SliderTest, CreateTakesTheStoredPositionElseTheValueAsAPercent) {
    auto effect = kvtest::MakeEffect("Blur", {Param("Radius", 0, 40, 0)});
    effect.entries[0].value = 12;
    effects_.Add(effect);
    Create("Radius", effect);
    // No position is stored, so the value decides: 12 of 0..40 is 30 %.
    EXPECT_EQ(slider_.Position(), 30);
    EXPECT_EQ(rig_.Core().Codes(), (std::vector<uint32_t>{kGet}));
    ui::CSliderControl stored;
    kvtest::CloseOnGui storedCloser(stored);
    // Only the core's entry gets the 70; the local effect bound below does not have it. The slider
    // can show 70 only by asking the core during creation.
    effects_.Find("Blur")->entries[0].position = 70;
    stored.SetText("Radius");
    stored.SetBinding(effect);
    OnGui([&] { ASSERT_TRUE(stored.Create(rig_.Parent(), {10, 50, kWidth, kHeight})); });
    EXPECT_EQ(stored.Position(), 70);
}

TEST_F(SliderTest, ResetPutsTheDefaultWithoutCurveAndReadsThePositionBack) {
    effects_.Add(kvtest::MakeEffect("Gamma", {Param("Gamma", -100, 100, 0)}));
    Create("Gamma", *effects_.Find("Gamma"));
    // Moves away from the default first, to a value of 64, so that the reset has something to
    // undo.
    OnGui([&] { slider_.ApplyPosition(90); });
    rig_.Core().ClearCalls();
    OnGui([&] { slider_.ResetToDefault(); });
    // The reverse of the order for a new position: the default is applied first, and the request
    // after it fetches the position that belongs to it. Asked the other way round, the answer
    // would still describe position 90.
    EXPECT_EQ(rig_.Core().Codes(), (std::vector<uint32_t>{kApply, kGet}));
    EXPECT_FLOAT_EQ(Kept("Gamma").value, 0);
    // The default 0 lies halfway in -100..100, hence 50.
    EXPECT_EQ(Kept("Gamma").position, 50);
    EXPECT_EQ(slider_.Position(), 50);
}

TEST_F(SliderTest, WithoutABoundParameterItStillDrawsAndAppliesTheBindingUnchanged) {
    effects_.Add(kvtest::MakeEffect("Sharpen", {Param("Amount", 0, 10, 2)}));
    // The caption matches neither the effect's name nor its parameter, so the slider finds nothing
    // to control and starts at 0.
    Create("Strength", *effects_.Find("Sharpen"));
    EXPECT_EQ(slider_.Position(), 0);
    rig_.Core().ClearCalls();
    OnGui([&] {
        slider_.ApplyPosition(80);
        slider_.ResetToDefault();
    });
    // Two requests from ApplyPosition, then two from ResetToDefault. Both still go through the
    // core, but the value 2 and the missing position come back as they were.
    EXPECT_EQ(rig_.Core().Codes(), (std::vector<uint32_t>{kGet, kApply, kApply, kGet}));
    EXPECT_FLOAT_EQ(Kept("Sharpen").value, 2);
    EXPECT_EQ(Kept("Sharpen").position, EffectParamEntry::kNoPosition);
    EXPECT_FALSE(kvtest::GrabWindow(slider_.Handle()).isNull());
}

TEST_F(SliderTest, AnEmptyRangeGivesPositionZero) {
    // Minimum equals maximum, so a percentage of the range would mean dividing by zero; the
    // position is 0 instead, both on creation and after a reset.
    effects_.Add(kvtest::MakeEffect("Flat", {Param("Flat", 5, 5, 5)}));
    Create("Flat", *effects_.Find("Flat"));
    EXPECT_EQ(slider_.Position(), 0);
    OnGui([&] { slider_.ResetToDefault(); });
    EXPECT_EQ(Kept("Flat").position, 0);
    EXPECT_EQ(slider_.Position(), 0);
}

TEST_F(SliderTest, ADoubleClickReachesTheOwnerAsNotifyCodeOne) {
    effects_.Add(kvtest::MakeEffect("Vignette", {Param("Amount", 0, 100, 0)}));
    Create("Vignette", *effects_.Find("Vignette"));
    OnGui([&] { kvtest::MouseDoubleClick(slider_.Handle(), {50, 20}); });
    ASSERT_EQ(rig_.Commands().size(), 1u);
    EXPECT_EQ(rig_.Commands()[0].notifyCode, 1);
    // The command carries the slider's handle, by which an owner can tell several sliders apart.
    EXPECT_EQ(rig_.Commands()[0].control, slider_.Handle());
}

TEST_F(SliderTest, TheKnobValueLineAndTrackArePaintedAtBothEnds) {
    effects_.Add(kvtest::MakeEffect("Vignette", {Param("Amount", 0, 100, 0)}));
    Create("Vignette", *effects_.Find("Vignette"));
    const int y = kHeight - 6;  // the baseline
    struct Look {
        int position;
        int knobX;  // g + position x m / 100, m = 194
    };
    for (const Look look : {Look{0, 6}, Look{50, 103}, Look{100, 200}}) {
        SCOPED_TRACE(look.position);
        // TrackMouse takes an x in the window, not a position: 0 and kWidth lie beyond the ends
        // and clamp to 0 and 100, while 106 gives (106 - 6) / 2 = 50.
        OnGui([&] { slider_.TrackMouse(look.position == 0 ? 0 : look.position == 100 ? kWidth : 106); });
        const QImage picture = kvtest::GrabWindow(slider_.Handle());
        kvtest::KeepPng(picture, "slider_at_" + std::to_string(look.position));
        EXPECT_EQ(kvtest::PixelRgb(picture, look.knobX, y), kGrey) << "mark";
        EXPECT_EQ(kvtest::PixelRgb(picture, look.knobX, y - 5), kWhite) << "knob";
        // Column 20 lies right of the knob's centre at position 0 and left of it at 50 and 100, so
        // the value line may cross it only in the last two cases.
        EXPECT_EQ(HasInColumn(picture, 20, y, kBlue), look.position > 0) << "value line";
        // The column checked here is 206 - 12 - 4 = 190. It is bare track for knobs at 6 and 103,
        // but not with the knob at 200, so that case is left out.
        if (look.position < 100) {
            EXPECT_EQ(kvtest::PixelRgb(picture, kWidth - 2 * 6 - 4, y), kGrey) << "track";
        }
    }
}

class VolSliderTest : public ::testing::Test {
protected:
    void Create(bool enabled) {
        // This number returns as the id of each command, which is how the parent recognises the
        // slider.
        slider_.SetNotifyValue(4);
        slider_.SetEnabled(enabled);
        OnGui([&] {
            ASSERT_TRUE(slider_.Create(rig_.Parent(), {10, 10, 212, 24}));
            slider_.Show(true);
        });
    }
    kvtest::UiRig rig_;
    ui::CVolSlider slider_;
    kvtest::CloseOnGui sliderCloser_{slider_};
};

TEST_F(VolSliderTest, EveryMoveOfADragReachesTheParentAtOnceWithBothEnds) {
    Create(true);
    OnGui([&] { EXPECT_EQ(pui::GetWindowText(slider_.Handle()), "Volume slider"); });
    // g = 6, d = 200: 0 below x 12, 100 above x 200, else (x - 6) / 2.
    OnGui([&] {
        kvtest::MousePress(slider_.Handle(), {11, 12});
        // Counted on the GUI thread between two events of the same call, so a command that was
        // merely queued would not be here yet.
        EXPECT_EQ(rig_.Commands().size(), 1u);  // synchronous
        kvtest::MouseMove(slider_.Handle(), {12, 12});
        kvtest::MouseMove(slider_.Handle(), {106, 12});
        kvtest::MouseMove(slider_.Handle(), {200, 12});
        kvtest::MouseMove(slider_.Handle(), {201, 12});
        kvtest::MouseRelease(slider_.Handle(), {201, 12});
        kvtest::MouseMove(slider_.Handle(), {106, 12});
    });
    const auto commands = rig_.Commands();
    // One for the press and four for the moves; the release and the move after it add none.
    ASSERT_EQ(commands.size(), 5u);
    const int volumes[] = {0, 3, 50, 97, 100};
    for (size_t i = 0; i < commands.size(); ++i) {
        EXPECT_EQ(commands[i].id, 4);
        EXPECT_EQ(commands[i].notifyCode, static_cast<int>(ui::kVolumeChanged));
        // For this notification the control field holds the volume itself instead of a window
        // handle.
        EXPECT_EQ(static_cast<int>(commands[i].control), volumes[i]);
    }
    EXPECT_EQ(slider_.Volume(), 100);
}

TEST_F(VolSliderTest, ADisabledSliderIgnoresClicks) {
    Create(false);
    // Being disabled blocks the mouse but not the program: the volume changes to 40, and no
    // command is sent for it.
    slider_.SetVolume(40);
    OnGui([&] {
        kvtest::MouseClick(slider_.Handle(), {150, 12});
        kvtest::MouseMove(slider_.Handle(), {60, 12});
    });
    EXPECT_TRUE(rig_.Commands().empty());
    EXPECT_EQ(slider_.Volume(), 40);
    const QImage picture = kvtest::GrabWindow(slider_.Handle());
    // The knob's centre at volume 40 is 6 + 40 x 200 / 100 = 86, halfway down the 24-pixel height.
    EXPECT_EQ(kvtest::PixelRgb(picture, 80 + 6, 12), 0x848484u);  // the grey knob of a disabled slider
}

TEST(RollBarTest, TheIconIsCentredOverTheDotFade) {
    kvtest::UiRig rig;
    ui::CRollBar bar(36950);
    kvtest::CloseOnGui barCloser(bar);
    // A second bar without an icon serves as the reference, so the icon is found by comparing the
    // two pictures.
    ui::CRollBar plain(36951);
    kvtest::CloseOnGui plainCloser(plain);
    bar.SetIconName("IDI_LAYER_UP");
    OnGui([&] {
        ASSERT_TRUE(bar.Create(rig.Parent(), {10, 10, 60, 40}));
        ASSERT_TRUE(plain.Create(rig.Parent(), {10, 60, 60, 40}));
    });
    const QImage picture = kvtest::GrabWindow(bar.Handle());
    const QImage fadeOnly = kvtest::GrabWindow(plain.Handle());
    kvtest::KeepPng(picture, "roll_bar");
    // The 17-pixel icon lies at (21, 11); elsewhere both show the same dot fade.
    int iconPixels = 0;
    int elsewhere = 0;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 60; ++x) {
            const bool differs = kvtest::PixelRgb(picture, x, y) != kvtest::PixelRgb(fadeOnly, x, y);
            // Centring gives (60 - 17) / 2 = 21 and (40 - 17) / 2 = 11; the square ends before 38
            // and 28.
            const bool inIcon = x >= 21 && x < 38 && y >= 11 && y < 28;
            (inIcon ? iconPixels : elsewhere) += differs;
        }
    }
    EXPECT_GT(iconPixels, 10);
    EXPECT_EQ(elsewhere, 0);
    EXPECT_EQ(kvtest::PixelRgb(picture, 5, 5), 0x191919u);  // button colour 12 between the dots
    OnGui([&] { kvtest::MouseClick(bar.Handle(), {30, 20}); });
    ASSERT_EQ(rig.Commands().size(), 1u);
    EXPECT_EQ(rig.Commands()[0].id, 36950);
}

}  // namespace
