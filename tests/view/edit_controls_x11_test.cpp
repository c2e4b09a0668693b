// Edits and drop-downs on a dialog-coloured panel, drawn by the X server of the test run and
// read back from the screen at 100 and 150 %.
#include <gtest/gtest.h>

#include <map>

#include "platform/ui/gui_thread.h"
#include "tests/tools/screenshot.h"
#include "tests/tools/ui_rig.h"
#include "view/draw.h"
#include "view/drop_down.h"
#include "view/edit.h"
#include "view/theme.h"

namespace {

using kvtest::OnGui;
namespace pui = platform::ui;

// Clear of the other screen tests' windows; each scale in a place of its own, as both run at once.
constexpr int kRigX = 600;
// The panel is 200 units high: at 100 % it covers rows 40 to 239, at 150 % rows 260 to 559, so the
// two do not overlap. Any scale other than 100 gets the second place, so a third scale would need
// a place of its own.
int RigY(int scale) { return scale == 100 ? 40 : 260; }
constexpr uint32_t kDialogColor = 0x242424;  // theme colour 21
constexpr uint32_t kHintGrey = 0x848484;     // theme colour 3

class GuiThreadEnvironment : public ::testing::Environment {
public:
    // Runs once after all tests of the program; a GUI thread that does not stop in time counts as
    // a failure.
    void TearDown() override { EXPECT_TRUE(pui::StopGuiThread(5000)); }
};
// The initialiser registers the environment while the program loads, as it must be known before
// the tests run. GoogleTest takes ownership, so nothing here deletes it.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new GuiThreadEnvironment);

// A panel in the dialogs' colour that gives each of its edits the colours of that control, as
// the dialogs do.
class Panel : public ui::CWindow {
public:
    Panel() { backgroundColorId_ = 21; }
    // Only opens and closes the paint scope; the panel draws nothing of its own in between.
    void OnPaint(ui::WindowHandle) override { ui::CPaintScope paint(*this); }
    // Finds the control by its window handle and answers with its colours; a selected control gets
    // its highlight colour as fill. For a child that is not in the map it returns 0 and leaves the
    // colours untouched. The mask keeps the 24 bits of the RGB value, and the returned brush has
    // the same colour id as the background, so text and field match.
    ui::LResult OnCtlColorEdit(ui::WindowHandle, pui::ControlColors* colors, ui::WindowHandle child, int) override {
        const auto it = controls.find(child);
        if (it == controls.end()) return 0;
        const ui::CControl& control = *it->second;
        const int fill = control.IsSelected() ? control.HighlightColorId() : control.BackgroundColorId();
        colors->background = colors->brush = theme_->GetColor(fill) & 0xFFFFFF;
        colors->text = theme_->GetColor(control.TextColorId()) & 0xFFFFFF;
        return reinterpret_cast<ui::LResult>(theme_->GetBrush(fill));
    }
    // Keyed by window handle, so a control can be entered only after its creation. The pointers
    // are not owned.
    std::map<ui::WindowHandle, ui::CControl*> controls;
};

class EditControlsOnScreen : public ::testing::TestWithParam<int> {};

TEST_P(EditControlsOnScreen, PanelWithEditsAndDropDowns) {
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "needs the X server of scripts/test";
    const int scale = GetParam();
    // Whole-number scaling that cuts off the fraction: 25 becomes 37 at 150 %. Drawing and pixel
    // checks both use it, so they round alike.
    auto px = [scale](int v) { return v * scale / 100; };
    const int rigY = RigY(scale);
    kvtest::UiRig rig(scale, kRigX, rigY);
    Panel panel;
    ui::CEdit name(0);
    kvtest::CloseOnGui nameCloser(name);
    ui::CEdit password(0);
    kvtest::CloseOnGui passwordCloser(password);
    ui::CDropBox box(21, 68);
    kvtest::CloseOnGui boxCloser(box);
    ui::CDropList list(22);
    kvtest::CloseOnGui listCloser(list);
    name.SetText("Studio A");
    name.SetPlaceholder("Name");
    box.SetHint("Type or choose an address");
    box.SetItems({"rtmp://127.0.0.1/live", "rtmp://127.0.0.1/backup"});
    list.SetItemPairs({{"1280 x 720", "1280x720"}, {"1920 x 1080", "1920x1080"}});
    list.SetText("1920x1080");
    OnGui([&] {
        pui::SetWindowBounds(rig.Parent(), {kRigX, rigY, px(300), px(200)});
        const ui::Bounds all{0, 0, px(300), px(200)};
        ASSERT_TRUE(panel.Create(rig.Parent(), "Static", pui::WS_CHILD | pui::WS_VISIBLE, &all, "", 0));
        ASSERT_TRUE(name.Create(panel.Handle(), {px(20), px(20), px(260), px(28)}));
        // Created with explicit styles because this edit needs ES_PASSWORD.
        ASSERT_TRUE(password.CreateEditWindow(panel.Handle(), {px(20), px(60), px(260), px(28)},
                                              pui::ES_AUTOHSCROLL | pui::ES_PASSWORD));
        password.SetText("secret");
        ASSERT_TRUE(box.Create(panel.Handle(), {px(20), px(100), px(260), px(30)}));
        // Leaves the box without a chosen entry, so that its field is empty and the hint can show.
        pui::SendMessage(box.Handle(), pui::CB_SETCURSEL, static_cast<pui::WParam>(-1), 0);
        ASSERT_TRUE(list.Create(panel.Handle(), {px(20), px(145), px(260), px(30)}));
        // The casts give the braced list one common element type, without which the loop would not
        // compile. The drop box is left out, so OnCtlColorEdit has no colours for it.
        for (ui::CControl* control : {static_cast<ui::CControl*>(&name), static_cast<ui::CControl*>(&password),
                                      static_cast<ui::CControl*>(&list)})
            panel.controls[control->Handle()] = control;
    });
    const pui::Rect area{kRigX, rigY, px(300), px(200)};
    // The picture counts as ready once the panel colour, the white of the name edit and some hint
    // grey are all there. Row 115 is the middle of the drop box, which spans 100 to 130.
    // Coordinates are relative to the grabbed area, not to the screen.
    const QImage shot = kvtest::GrabScreenWhen(area, [&](const QImage& image) {
        int hint = 0;
        for (int x = px(20); x < px(280); ++x) hint += kvtest::PixelRgb(image, x, px(115)) == kHintGrey;
        return kvtest::PixelRgb(image, 2, 2) == kDialogColor && kvtest::PixelRgb(image, px(25), px(30)) == 0xFFFFFFu &&
               hint > 0;
    });
    const auto path = kvtest::KeepPng(shot, "edit_controls_panel_" + std::to_string(scale));
    std::cout << "screenshot: " << path << "\n";
    EXPECT_EQ(kvtest::PixelRgb(shot, 2, 2), kDialogColor);
    // Units 25 and 24 lie just inside the top left corner of the name edit, which starts at 20,
    // 20; the next check does the same for the password edit, which starts at row 60.
    EXPECT_EQ(kvtest::PixelRgb(shot, px(25), px(24)), 0xFFFFFFu);  // the edits: colour 8
    EXPECT_EQ(kvtest::PixelRgb(shot, px(25), px(64)), 0xFFFFFFu);
    // Counts over the whole height of the box, where the readiness check looked at a single row
    // and was content with one pixel.
    int hint = 0;
    for (int y = px(100); y < px(130); ++y)
        for (int x = px(20); x < px(280); ++x) hint += kvtest::PixelRgb(shot, x, y) == kHintGrey;
    EXPECT_GT(hint, 5) << "the drop box shows its hint";
    std::string chosen;
    OnGui([&] { list.GetText(chosen); });
    EXPECT_EQ(chosen, "1920x1080");
}

INSTANTIATE_TEST_SUITE_P(Scales, EditControlsOnScreen, ::testing::ValuesIn(kvtest::kTestedDpiScales));

}  // namespace
