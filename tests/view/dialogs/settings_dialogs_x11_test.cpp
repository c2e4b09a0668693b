// The settings dialog and the tip-notifications dialog as the X server shows them over the main
// window, at 100 % and 150 %: whole and on the screen, their texts growing with the scale, and the
// settings dialog cancelled by Esc and by its close button as the user presses them; the pictures
// are kept with the test output for review.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <tuple>

#include "base/protocol/codes.h"
#include "tests/tools/dpi_override.h"
#include "tests/tools/fake_options.h"
#include "tests/tools/x_input.h"
#include "tests/view/dialogs/dialogs_on_screen.h"
#include "view/dialogs/dlg_notifies.h"
#include "view/dialogs/dlg_settings.h"
#include "view/dialogs/panel_general.h"
#include "view/tabbed_panel.h"

namespace {

namespace pui = platform::ui;
using kvtest::DialogsOnScreen;

NotifyProviderMap SomeRules() {
    NotifyProvider provider;
    provider.user = "tipper";
    provider.identifier = "MFC";
    provider.active = true;
    for (const uint32_t amount : {0u, 50u, 100u}) {
        NotifyRule rule;
        rule.amount = amount;
        rule.image = "IMG02";
        rule.text = "$NICK tipped $AMOUNT";
        provider.rules.push_back(rule);
    }
    return {{0, provider}};
}

// The height of the text drawn on the "Cancel" button.
int CancelTextHeight(const DialogsOnScreen::Shot& shot) {
    const pui::Rect& button = shot.cancel;
    const uint32_t fill = kvtest::PixelRgb(shot.picture, button.x + 3, button.y + 3);
    return kvtest::InkRows(shot.picture, button, fill).Length();
}

TEST(SettingsDialogsOnScreen, BothDialogsStayOnTheScreenAndTheirTextsGrowAt150Percent) {
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "needs the X server of scripts/test";
    struct Seen {
        int cancelText = 0;
        int title = 0;
    };
    std::map<int, Seen> settings;
    std::map<int, Seen> tips;
    for (const int scale : {100, 150}) {
        DialogsOnScreen screen(scale);
        kvtest::FakeOptions options(screen.Core());
        options.canvases = {{1920, 1080, 30}};
        options.flags = 1 | 4;
        options.named = {{"snap_path", "/home/user/Pictures/Kestrava"}, {"rec_path", "/home/user/Videos/Kestrava"}};
        pui::Rect screenArea{};
        pui::RunOnGuiThread([&] {
            screenArea = pui::GetNearestScreenAreas(pui::kNoWindow).value_or(pui::ScreenAreas{}).work;
        });
        const std::string suffix = "_" + std::to_string(scale);
        const auto settingsShot = screen.Show([] { return std::make_unique<ui::CDlgSettings>(); }, "settings" + suffix);
        const auto tipsShot = screen.Show(
            [] {
                auto dialog = std::make_unique<ui::CDlgNotifies>();
                dialog->Providers() = SomeRules();
                return dialog;
            },
            "tip_notifications" + suffix);
        for (const auto& [shot, width, height] :
             {std::tuple{settingsShot, 920, 560}, std::tuple{tipsShot, 800, 700}}) {
            EXPECT_EQ(shot.picture.width(), width * scale / 100) << scale;
            EXPECT_EQ(shot.picture.height(), height * scale / 100) << scale;
            EXPECT_GE(shot.area.x, screenArea.x) << scale;
            EXPECT_GE(shot.area.y, screenArea.y) << scale;
            EXPECT_LE(shot.area.x + shot.area.width, screenArea.x + screenArea.width) << scale;
            EXPECT_LE(shot.area.y + shot.area.height, screenArea.y + screenArea.height) << scale;
        }
        settings[scale] = {CancelTextHeight(settingsShot), 0};
        tips[scale] = {CancelTextHeight(tipsShot), kvtest::TitleTextHeight(tipsShot.picture, scale)};
        EXPECT_GT(settings[scale].cancelText, 6 * scale / 100) << scale;
        EXPECT_GT(tips[scale].title, 10 * scale / 100) << scale;
    }
    EXPECT_NEAR(settings[150].cancelText, settings[100].cancelText * 1.5, 2.0) << settings[100].cancelText;
    EXPECT_NEAR(tips[150].cancelText, tips[100].cancelText * 1.5, 2.0) << tips[100].cancelText;
    EXPECT_NEAR(tips[150].title, tips[100].title * 1.5, 2.0) << tips[100].title;
}

// One scale a process: keys reach no window of a GUI thread started a second time.
class SettingsDialogInput : public ::testing::TestWithParam<int> {};

TEST_P(SettingsDialogInput, EscAndTheVisibleCloseButtonCancelTheSettingsDialog) {
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "needs the X server of scripts/test";
    const int scale = GetParam();
    DialogsOnScreen screen(scale);
    kvtest::FakeOptions options(screen.Core());
    options.canvases = {{1280, 720, 30}};
    const auto make = [] { return std::make_unique<ui::CDlgSettings>(); };
    const std::string suffix = "_" + std::to_string(scale);

    // Esc as the user presses it while a control of the dialog (the canvas sizes) holds the
    // focus, after a click on an empty spot of the dialog made it the window keys go to.
    DialogsOnScreen::Running running = screen.Open(make, "settings_esc" + suffix);
    ASSERT_NE(running.shot.area.width, 0);
    const pui::Rect& area = running.shot.area;
    kvtest::XInput({"mousemove", std::to_string(area.x + area.width / 2), std::to_string(area.y + area.height / 2),
                    "click", "1"});
    pui::RunOnGuiThread([&] {
        auto& tabs = *static_cast<ui::CDlgSettings&>(*running.dialog).Tabs();
        pui::SetFocus(tabs.Pages().front()->FindControl(ui::kCanvasSizeList)->Handle());
    });
    EXPECT_EQ(screen.End(running, [&] { kvtest::XInput({"key", "Escape"}); }), ui::kDialogCancel);

    // The close button: drawn at the top right, over the tabbed panel, and a click on it.
    running = screen.Open(make, "settings_close" + suffix);
    const DialogsOnScreen::Shot& shot = running.shot;
    ASSERT_NE(shot.area.width, 0);
    pui::Rect close{};
    pui::RunOnGuiThread([&] {
        const ui::CButton& button = static_cast<ui::CDlgSettings&>(*running.dialog).CloseButton();
        const pui::Point at = ui::ClientPointToScreen(button.Handle(), 0, 0);
        const auto client = pui::GetClientRect(button.Handle()).value_or(pui::Rect{});
        close = {at.x - shot.area.x, at.y - shot.area.y, client.width, client.height};
    });
    ASSERT_GT(close.width, 0);
    EXPECT_GT(close.x, shot.picture.width() / 2);
    EXPECT_LT(close.y, 40 * scale / 100);
    // Its cross: ink against the dialog's colour just left of the button.
    const uint32_t around = kvtest::PixelRgb(shot.picture, close.x - 3, close.y + close.height / 2);
    EXPECT_GT(kvtest::InkRows(shot.picture, close, around).Length(), close.height / 2)
        << kvtest::KeepPng(shot.picture, "settings_close" + suffix);
    const int x = shot.area.x + close.x + close.width / 2;
    const int y = shot.area.y + close.y + close.height / 2;
    const auto click = [&] { kvtest::XInput({"mousemove", std::to_string(x), std::to_string(y), "click", "1"}); };
    EXPECT_EQ(screen.End(running, click), ui::kDialogCancel);
    // Nothing written either way.
    const std::vector<uint32_t> codes = screen.Core().Codes();
    EXPECT_EQ(std::count(codes.begin(), codes.end(), kestrava::CMD_SET_OPTIONS), 0);
}

INSTANTIATE_TEST_SUITE_P(Scales, SettingsDialogInput, ::testing::ValuesIn(kvtest::kTestedDpiScales));

}  // namespace
