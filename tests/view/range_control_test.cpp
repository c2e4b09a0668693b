// The range control: knob counts, packing and reading for two and three knobs (also with a
// non-zero minimum), drags with refused neighbour moves and ignored ends, reset, and the
// bindings without a usable range.
#include <gtest/gtest.h>

#include "base/kv_except.h"
#include "tests/tools/fake_effects.h"
#include "tests/tools/screenshot.h"
#include "tests/tools/ui_input.h"
#include "tests/tools/ui_rig.h"
#include "view/range_control.h"

namespace {

using kvtest::OnGui;
using kvtest::Param;

constexpr uint32_t kGet = 66;
constexpr uint32_t kApply = 67;

// At 100 % the knob is k = 12 pixels; a 212-pixel control over the range 0..100 puts knob
// position p at x = 2p, and a knob's width is 6 positions.
constexpr int kWidth = 212;
constexpr int kHeight = 32;

class RangeControlTest : public ::testing::Test {
protected:
    RangeControlTest() : effects_(rig_.Core()) {}

    // "Table Transfer" with the packed parameter "Bands" (0..100, or from `minimum`) holding `value`.
    void AddEffect(float value, float minimum = 0, float defaultValue = 0) {
        auto effect = kvtest::MakeEffect("Table Transfer", {Param("Bands", minimum, 100, defaultValue),
                                                            Param("Red", 0, 1, 1)});
        effect.entries[0].value = value;
        effects_.Add(effect);
    }
    std::unique_ptr<ui::CRangeControl> Create(int knobs, const std::string& caption = "Bands") {
        auto control = std::make_unique<ui::CRangeControl>(knobs);
        control->SetText(caption);
        control->SetBinding(*effects_.Find("Table Transfer"));
        OnGui([&] { ASSERT_TRUE(control->Create(rig_.Parent(), {10, 10, kWidth, kHeight})); });
        return control;
    }
    float CoreValue() { return effects_.Find("Table Transfer")->entries[0].value; }

    kvtest::UiRig rig_;
    kvtest::FakeEffects effects_;
};

TEST_F(RangeControlTest, OnlyTwoOrThreeKnobsAreAccepted) {
    for (const int count : {0, 1, 4, -3}) {
        try {
            ui::CRangeControl control(count);
            kvtest::CloseOnGui controlCloser(control);
            ADD_FAILURE() << count << " knobs accepted";
        } catch (const CKVExcept& e) {
            EXPECT_EQ(std::string(e.Message()), "Invalid range control initialisation with " + std::to_string(count) +
                                                     " knobs\nFile: view\\CRangeControl\nLine: 30");
        }
    }
    EXPECT_EQ(ui::CRangeControl(2).Positions(), (std::vector<int32_t>{0, 100}));
    EXPECT_EQ(ui::CRangeControl(3).Positions(), (std::vector<int32_t>{0, 50, 100}));
}

struct PackCase {
    int knobs;
    float minimum;
    std::vector<int32_t> positions;
    int32_t packed;  // the value without the minimum
};

TEST_F(RangeControlTest, KnobsArePackedIntoTheValueAndReadBackForAnyMinimum) {
    const PackCase cases[] = {
        {2, 0, {20, 80}, -60336},       // 0xFFFF1450
        {2, 0, {0, 100}, -65436},       // 0xFFFF0064
        {2, 0, {0, 0}, -65536},         // 0xFFFF0000
        {2, 10, {20, 80}, -60336},      //
        {2, -100, {100, 100}, -39836},  // 0xFFFF6464
        {3, 0, {0, 50, 100}, -16764316},  // 0xFF003264
        {3, 0, {0, 0, 0}, -16777216},     // 0xFF000000
        {3, 0, {100, 100, 100}, -10197916},
        {3, 25, {10, 50, 90}, -16108966},  // 0xFF0A325A
    };
    for (const PackCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.knobs) + " knobs from " + std::to_string(c.minimum) + ", packed " +
                     std::to_string(c.packed));
        effects_.Clear();
        AddEffect(static_cast<float>(c.packed) + c.minimum, c.minimum);
        auto control = Create(c.knobs);
        EXPECT_EQ(control->Positions(), c.positions);
        effects_.Find("Table Transfer")->entries[0].value = 0;
        OnGui([&] { control->WriteValue(); });
        EXPECT_FLOAT_EQ(CoreValue(), static_cast<float>(c.packed) + c.minimum);
    }
}

TEST_F(RangeControlTest, ADragMovesOneKnobRefusesNeighboursAndIgnoresTheEnds) {
    AddEffect(static_cast<float>(static_cast<int32_t>(0xFF143250u)));  // 20, 50, 80
    auto control = Create(3);
    ASSERT_EQ(control->Positions(), (std::vector<int32_t>{20, 50, 80}));
    EXPECT_EQ(control->KnobRects()[1], (ui::Bounds{100, 20, 12, 12}));
    rig_.Core().ClearCalls();
    struct Step {
        int x;
        std::vector<int32_t> positions;
    };
    const Step middle[] = {
        {130, {20, 65, 80}},  // accepted
        {150, {20, 65, 80}},  // 75 is within a knob of 80: refused
        {147, {20, 73, 80}},  // 73 < 80 - 6
        {80, {20, 40, 80}},
        {50, {20, 40, 80}},   // 25 is within a knob of 20
        {250, {20, 40, 80}},  // beyond the range's end: ignored
        {-10, {20, 40, 80}},
    };
    OnGui([&] { kvtest::MousePress(control->Handle(), {105, 25}); });
    for (const Step& step : middle) {
        SCOPED_TRACE("x " + std::to_string(step.x));
        OnGui([&] { kvtest::MouseMove(control->Handle(), {step.x, 25}); });
        EXPECT_EQ(control->Positions(), step.positions);
    }
    OnGui([&] { kvtest::MouseRelease(control->Handle(), {0, 25}); });
    EXPECT_FLOAT_EQ(CoreValue(), static_cast<float>(static_cast<int32_t>(0xFF142850u)));
    // Three accepted moves, each refreshing the binding first (the caption names a parameter).
    EXPECT_EQ(rig_.Core().Codes(), (std::vector<uint32_t>{kGet, kApply, kGet, kApply, kGet, kApply}));
    EXPECT_EQ(rig_.Core().RecordAt<EffectParamDesc>(1).entries[1].name, "__unused__");
    EXPECT_FLOAT_EQ(effects_.Find("Table Transfer")->entries[1].value, 1);

    // The outer knobs reach both ends of the scale.
    OnGui([&] {
        kvtest::MousePress(control->Handle(), {45, 25});
        kvtest::MouseMove(control->Handle(), {0, 25});
        kvtest::MouseRelease(control->Handle(), {0, 25});
        kvtest::MousePress(control->Handle(), {165, 25});
        kvtest::MouseMove(control->Handle(), {200, 25});
        kvtest::MouseRelease(control->Handle(), {200, 25});
    });
    EXPECT_EQ(control->Positions(), (std::vector<int32_t>{0, 40, 100}));
    EXPECT_EQ(control->KnobRects()[2], (ui::Bounds{200, 20, 12, 12}));
    kvtest::KeepPng(kvtest::GrabWindow(control->Handle()), "range_control_ends");
    rig_.Core().ClearCalls();
    OnGui([&] {
        kvtest::MousePress(control->Handle(), {30, 5});  // on no knob
        kvtest::MouseMove(control->Handle(), {60, 5});
        kvtest::MouseRelease(control->Handle(), {60, 5});
    });
    EXPECT_TRUE(rig_.Core().Codes().empty());
}

TEST_F(RangeControlTest, ResetAppliesTheDefaultAndReadsTheKnobsBack) {
    const float twentyEighty = static_cast<float>(static_cast<int32_t>(0xFFFF1450u));
    AddEffect(static_cast<float>(static_cast<int32_t>(0xFFFF0A0Au)), 0, twentyEighty);
    auto control = Create(2, "Table Transfer");  // the effect's name: its first parameter
    rig_.Core().ClearCalls();
    OnGui([&] { control->ResetToDefault(); });
    EXPECT_EQ(rig_.Core().Codes(), (std::vector<uint32_t>{kApply, kGet}));
    EXPECT_FLOAT_EQ(CoreValue(), twentyEighty);
    EXPECT_EQ(control->Positions(), (std::vector<int32_t>{20, 80}));
    EXPECT_EQ(control->KnobRects()[1], (ui::Bounds{160, 20, 12, 12}));
}

TEST_F(RangeControlTest, WithoutABoundParameterOrWithAnEmptyRangeNothingDividesByZero) {
    AddEffect(static_cast<float>(static_cast<int32_t>(0xFFFF1450u)));
    auto unbound = Create(2, "Green");
    const int32_t none = EffectParamEntry::kNoPosition;
    EXPECT_EQ(unbound->Positions(), (std::vector<int32_t>{none, none}));
    OnGui([&] {
        EXPECT_EQ(unbound->GetRange(), (std::pair<int, int>{0, 0}));
        EXPECT_EQ(unbound->PositionFromX(100), 0);
        unbound->ResetToDefault();
    });
    EXPECT_EQ(unbound->KnobRects()[1], (ui::Bounds{0, 20, 12, 12}));
    EXPECT_FALSE(kvtest::GrabWindow(unbound->Handle()).isNull());

    effects_.Find("Table Transfer")->entries[0].maximum = 0;  // an empty range from 0 to 0
    auto flat = Create(2);
    OnGui([&] {
        EXPECT_EQ(flat->PositionFromX(150), 0);
        kvtest::MousePress(flat->Handle(), {5, 25});
        kvtest::MouseMove(flat->Handle(), {150, 25});
        kvtest::MouseRelease(flat->Handle(), {150, 25});
    });
    // Every x is position 0 there: the first knob goes to 0, the packed value says so.
    EXPECT_EQ(flat->Positions(), (std::vector<int32_t>{0, 80}));
    EXPECT_EQ(flat->KnobRects()[1].x, 0);
    EXPECT_FLOAT_EQ(CoreValue(), static_cast<float>(static_cast<int32_t>(0xFFFF0050u)));
}

}  // namespace
