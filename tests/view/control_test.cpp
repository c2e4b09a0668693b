// The control base: value text conversions, repaint rules and the border.
#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/tools/screenshot.h"
#include "tests/tools/ui_input.h"
#include "tests/tools/ui_rig.h"
#include "view/control.h"

namespace {

using kvtest::OnGui;

// A control with a window of its own that counts its paints.
class CountingControl : public ui::CControl {
public:
    // The base class has to be named: this two-argument Create hides the longer one from
    // unqualified calls.
    bool Create(ui::WindowHandle parent, const ui::Bounds& bounds) override {
        return CWindow::Create(parent, "Static", platform::ui::WS_CHILD | platform::ui::WS_VISIBLE, &bounds, "", 0);
    }
    void OnPaint(ui::WindowHandle window) override {
        ++paints;
        CControl::OnPaint(window);
    }
    int paints = 0;
};

TEST(ControlTest, OnlyAChangedTextOrATextFromAPointerRepaints) {
    kvtest::UiRig rig;
    CountingControl control;
    OnGui([&] { ASSERT_TRUE(control.Create(rig.Parent(), {10, 10, 80, 20})); });
    kvtest::FlushGuiQueue();  // the first paint after showing is behind us
    OnGui([&] {
        // The counter is compared inside the same GUI-thread call, so a repaint has to happen
        // before the setter returns; one merely queued would not be counted yet.
        const int before = control.paints;
        control.SetText("abc");
        EXPECT_EQ(control.paints, before + 1);
        control.SetText("abc");
        EXPECT_EQ(control.paints, before + 1);
        // Both setters change the text without a repaint: the count stays at before + 1 while
        // Text() already gives the new number.
        control.SetInt(5);
        control.SetFloat(0.5f);
        EXPECT_EQ(control.paints, before + 1);
        EXPECT_EQ(control.Text(), "0.500000");
        control.SetTextFromPtr("0.500000");  // the same text: repaints all the same
        EXPECT_EQ(control.paints, before + 2);
        // A null pointer is accepted as empty text and repaints like any other pointer.
        control.SetTextFromPtr(nullptr);
        EXPECT_EQ(control.paints, before + 3);
        EXPECT_EQ(control.Text(), "");
    });
}

// The control never gets a window here; the conversions work on the stored text alone.
TEST(ControlTest, NumbersWrittenWithoutRegardToTheLocale) {
    ui::CControl control;
    kvtest::CloseOnGui controlCloser(control);
    const struct {
        float value;
        // Floats have six decimals and no exponent, whatever their size: 1e7 is written out in
        // full and a third is cut to 0.333333.
        const char* text;
    } floats[] = {{0.5f, "0.500000"}, {-1.25f, "-1.250000"}, {0.0f, "0.000000"}, {1e7f, "10000000.000000"},
                  {1.0f / 3.0f, "0.333333"}};
    for (const auto& c : floats) {
        control.SetFloat(c.value);
        EXPECT_EQ(control.Text(), c.text);
    }
    control.SetInt(-42);
    EXPECT_EQ(control.Text(), "-42");
}

// Reading follows std::stoi and std::stof: leading spaces and one sign are accepted, and reading
// stops at the first character that does not fit, so "12abc" gives 12. Text without a number and
// numbers out of range throw different types.
TEST(ControlTest, ReadingNumbersThrowsTheStandardErrorsOnGarbage) {
    ui::CControl control;
    kvtest::CloseOnGui controlCloser(control);
    const struct {
        const char* text;
        int value;  // when no error
        // Null means the read must succeed; otherwise this is the exact message expected and the
        // value is not looked at.
        const char* error;
    } ints[] = {{"42", 42, nullptr},
                {"  -7", -7, nullptr},
                {"+5", 5, nullptr},
                {"12abc", 12, nullptr},
                {"2147483647", 2147483647, nullptr},
                {"-2147483648", -2147483647 - 1, nullptr},
                {"abc", 0, "invalid stoi argument"},
                {"", 0, "invalid stoi argument"},
                {"-", 0, "invalid stoi argument"},
                {"+-1", 0, "invalid stoi argument"},
                {"2147483648", 0, "stoi argument out of range"},
                {"-99999999999", 0, "stoi argument out of range"}};
    for (const auto& c : ints) {
        control.SetText(c.text);
        int value = 0;
        try {
            control.GetInt(value);
            // Reached only when nothing was thrown, so a row that expects an error fails here.
            EXPECT_EQ(c.error, nullptr) << c.text;
            EXPECT_EQ(value, c.value) << c.text;
        } catch (const std::invalid_argument& e) {
            // If no error was expected, c.error is null and EXPECT_STREQ reports a failure instead
            // of reading through it.
            EXPECT_STREQ(e.what(), c.error) << c.text;
            // Ties the exception type to the message, so the right text carried by the wrong type
            // does not pass.
            EXPECT_STREQ(c.error, "invalid stoi argument");
        } catch (const std::out_of_range& e) {
            EXPECT_STREQ(e.what(), c.error) << c.text;
            EXPECT_STREQ(c.error, "stoi argument out of range");
        }
    }
    const struct {
        const char* text;
        float value;
        // " 2.5e1x" reads as 25 and stops at the x; 1e50 is a valid number but beyond the largest
        // float, about 3.4e38.
        const char* error;
    } floats[] = {{"0.5", 0.5f, nullptr},        {" 2.5e1x", 25.0f, nullptr},
                  {"-3", -3.0f, nullptr},        {"x1", 0, "invalid stof argument"},
                  {".", 0, "invalid stof argument"}, {"1e50", 0, "stof argument out of range"},
                  {"-1e60", 0, "stof argument out of range"}};
    for (const auto& c : floats) {
        control.SetText(c.text);
        float value = 0;
        try {
            control.GetFloat(value);
            EXPECT_EQ(c.error, nullptr) << c.text;
            EXPECT_FLOAT_EQ(value, c.value) << c.text;
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), c.error) << c.text;
        } catch (const std::out_of_range& e) {
            EXPECT_STREQ(e.what(), c.error) << c.text;
            EXPECT_STREQ(c.error, "stof argument out of range");
        }
    }
}

TEST(ControlTest, BorderIsDrawnInsideTheClientArea) {
    kvtest::UiRig rig;
    CountingControl control;
    OnGui([&] { ASSERT_TRUE(control.Create(rig.Parent(), {10, 10, 40, 30})); });
    const QImage plain = kvtest::GrabWindow(control.Handle());
    // Colours given to the control have red in the low byte, while PixelRgb returns it in the high
    // one, so 0x0000FF here is read back as 0xFF0000.
    control.SetBorder({1, 0x0000FF});  // red
    OnGui([&] { control.Redraw(); });
    const QImage framed = kvtest::GrabWindow(control.Handle());
    kvtest::KeepPng(framed, "control_border");
    // The same pixel before the border was set, which shows that the red found there later comes
    // from the border.
    EXPECT_EQ(kvtest::PixelRgb(plain, 1, 15), 0x1E1E1Eu);  // background colour 11
    EXPECT_EQ(kvtest::PixelRgb(framed, 1, 15), 0xFF0000u);  // left edge at x 1
    EXPECT_EQ(kvtest::PixelRgb(framed, 39, 15), 0xFF0000u);  // right edge at 1 + (40 - 1 - 1)
    EXPECT_EQ(kvtest::PixelRgb(framed, 20, 1), 0xFF0000u);
    // Column 0 keeps the background, since the frame starts one pixel in.
    EXPECT_EQ(kvtest::PixelRgb(framed, 0, 15), 0x1E1E1Eu);
    EXPECT_EQ(kvtest::PixelRgb(framed, 20, 15), 0x1E1E1Eu);
    // One pixel inside the right edge is background again, so the line is just one pixel thick.
    EXPECT_EQ(kvtest::PixelRgb(framed, 38, 15), 0x1E1E1Eu);
}

}  // namespace
