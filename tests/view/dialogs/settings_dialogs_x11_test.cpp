// The settings dialog and the tip-notifications dialog as the X server shows them over the main
// window, at 100 % and 150 %: whole and on the screen, their texts growing with the scale; the
// pictures are kept with the test output for review.
#include <gtest/gtest.h>

#include <map>
#include <tuple>

#include "tests/tools/fake_options.h"
#include "tests/view/dialogs/dialogs_on_screen.h"
#include "view/dialogs/dlg_notifies.h"
#include "view/dialogs/dlg_settings.h"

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

}  // namespace
