// The popup menu: its size by rows, opening again, highlighting, choosing, and the clicks that
// close it.
#include <gtest/gtest.h>

#include "tests/tools/screenshot.h"
#include "tests/tools/ui_input.h"
#include "tests/tools/ui_rig.h"
#include "view/context_menu.h"

namespace {

using kvtest::OnGui;
namespace pui = platform::ui;

// Base of the ids used below: First is 40001, Second 40002 and Third 40003, so a posted id tells
// which row was chosen.
constexpr int kFirstCommand = 40001;

// A window at (600, 0) that records the mouse it gets: whatever lies under a closing click.
class Bystander : public ui::CWindow {
public:
    // Only the left press records its position, in the coordinates this window receives; the other
    // handlers record just their order.
    bool OnLButtonDown(ui::WindowHandle, bool, int x, int y, uint32_t) override {
        events.push_back("left down " + std::to_string(x) + "," + std::to_string(y));
        return true;
    }
    bool OnLButtonUp(ui::WindowHandle, int, int, uint32_t) override {
        events.push_back("left up");
        return true;
    }
    bool OnRButtonDown(ui::WindowHandle, bool, int, int, uint32_t) override {
        events.push_back("right down");
        return true;
    }
    bool OnRButtonUp(ui::WindowHandle, int, int, uint32_t) override {
        events.push_back("right up");
        return true;
    }
    std::vector<std::string> events;
};

// Header, two commands (the second disabled), a separator and one more command.
class ContextMenuTest : public ::testing::TestWithParam<int> {
protected:
    // The order of the Add calls fixes the row indices the tests use: 0 header, 1 First, 2 Second
    // (disabled), 3 separator, 4 Third. The rig's parent owns each item, so a chosen command shows
    // up in rig_.Commands().
    ContextMenuTest() : rig_(GetParam()) {
        menu_.AddHeader("Add");
        menu_.AddItem("First", "IDI_CHECKON", kFirstCommand, rig_.Parent());
        menu_.AddItem("Second", "", kFirstCommand + 1, rig_.Parent()).SetDisabled(true);
        menu_.AddSeparator();
        menu_.AddItem("Third", "", kFirstCommand + 2, rig_.Parent());
        OnGui([&] {
            // The menu opens at x 100 and is 200 wide before scaling, so this window stays clear
            // of it up to 250 percent: 100 + 500 = 600.
            const ui::Bounds bounds{600, 0, 100, 100};
            bystander_.Create(pui::kNoWindow, "Static", pui::WS_POPUP | pui::WS_VISIBLE, &bounds, "", 0);
        });
    }
    // The parameter is a percentage and the division drops the fraction: at 125, 17 gives 21.
    int Scaled(int value) const { return value * GetParam() / 100; }
    // Scaled once and then multiplied, so rounding is the same for each row: at 110 percent a row
    // is 35 and five rows are 175, not 176.
    int RowHeight() const { return Scaled(32); }
    // The centre of row k in the menu's client coordinates.
    pui::Point RowCentre(int k) const { return {Scaled(100), k * RowHeight() + RowHeight() / 2}; }
    void Open() {
        OnGui([&] { menu_.Popup(100, 50); });
    }

    kvtest::UiRig rig_;
    ui::CContextMenu menu_;
    // Members are destroyed in reverse order, so the closer goes before the menu it was given, and
    // the menu before the rig whose parent window its items name. Keep this order.
    kvtest::CloseOnGui menuCloser_{menu_};
    Bystander bystander_;
};

TEST_P(ContextMenuTest, OneRowHighPerRowAndOpeningAgainOnlyMovesIt) {
    Open();
    const ui::WindowHandle window = menu_.Handle();
    const ui::WindowHandle firstRow = menu_.Row(0).Handle();
    OnGui([&] {
        EXPECT_TRUE(pui::IsWindowVisible(window));
        EXPECT_EQ(pui::GetCapture(), window);
        // The separator takes a full row like the others. At 100 percent the menu is 200 by 160,
        // and row 4, measured from the menu's own corner, starts at y 128.
        EXPECT_EQ(pui::GetWindowBounds(window), (pui::Rect{100, 50, Scaled(200), 5 * RowHeight()}));
        EXPECT_EQ(pui::GetWindowBounds(menu_.Row(4).Handle()), (pui::Rect{0, 4 * RowHeight(), Scaled(200), RowHeight()}));
    });
    // Popup is called while the menu is still open. Equal handles afterwards show that neither the
    // menu window nor its first row was created anew.
    OnGui([&] { menu_.Popup(300, 20); });
    EXPECT_EQ(menu_.Handle(), window);
    EXPECT_EQ(menu_.Row(0).Handle(), firstRow);
    OnGui([&] { EXPECT_EQ(pui::GetWindowBounds(window), (pui::Rect{300, 20, Scaled(200), 5 * RowHeight()})); });
}

TEST_P(ContextMenuTest, OnlyEnabledCommandRowsAreHighlighted) {
    Open();
    for (int k = 0; k < 5; ++k) {
        OnGui([&] { kvtest::MouseMove(menu_.Handle(), RowCentre(k)); });
        // Checking all five rows after each move also proves that the previous highlight is
        // removed: going from row 1 to the disabled row 2 must leave nothing selected. On failure
        // the two digits printed are the pointer's row and the row checked.
        for (int j = 0; j < 5; ++j) EXPECT_EQ(menu_.Row(j).IsSelected(), j == k && (k == 1 || k == 4)) << k << j;
    }
}

TEST_P(ContextMenuTest, ChoosingARowPostsItsCommandToTheOwnerAndCloses) {
    Open();
    // Click and checks share one call on the GUI thread, so a posted command is still waiting in
    // the queue when the list is read, while a sent one would already be there.
    OnGui([&] {
        kvtest::MouseMove(menu_.Handle(), RowCentre(4));
        kvtest::MouseClick(menu_.Handle(), RowCentre(4));
        EXPECT_FALSE(pui::IsWindowVisible(menu_.Handle()));
        EXPECT_EQ(pui::GetCapture(), pui::kNoWindow);
        EXPECT_TRUE(rig_.Commands().empty());  // posted, not sent
    });
    // Lets the posted command arrive before the list is read.
    kvtest::FlushGuiQueue();
    ASSERT_EQ(rig_.Commands().size(), 1u);
    EXPECT_EQ(rig_.Commands()[0].id, kFirstCommand + 2);
    EXPECT_EQ(rig_.Commands()[0].notifyCode, 0);
    EXPECT_EQ(rig_.Commands()[0].control, menu_.Handle());
    // Opened again, a click without a move chooses nothing: the old highlight is gone.
    Open();
    OnGui([&] { kvtest::MouseClick(menu_.Handle(), RowCentre(4)); });
    kvtest::FlushGuiQueue();
    // The list is not cleared between the two openings, so the one entry is still the command from
    // the first click.
    EXPECT_EQ(rig_.Commands().size(), 1u);
}

TEST_P(ContextMenuTest, HeaderSeparatorAndDisabledRowsKeepTheMenuOpenAndSendNothing) {
    Open();
    // The menu is not opened again between these rows, so each click also depends on the one
    // before having left it open.
    for (int k : {0, 2, 3}) {
        OnGui([&] {
            kvtest::MouseMove(menu_.Handle(), RowCentre(k));
            kvtest::MouseClick(menu_.Handle(), RowCentre(k));
            EXPECT_TRUE(pui::IsWindowVisible(menu_.Handle())) << k;
            EXPECT_EQ(pui::GetCapture(), menu_.Handle()) << k;
        });
    }
    kvtest::FlushGuiQueue();
    EXPECT_TRUE(rig_.Commands().empty());
    EXPECT_TRUE(bystander_.events.empty());
}

TEST_P(ContextMenuTest, AClickOutsideClosesTheMenuAndReachesTheWindowUnderIt) {
    // The first click closes the menu, hence the Open in each round. The bystander's events add up
    // over both rounds, which gives one list with the left pair before the right pair.
    for (const auto button : {kvtest::Mouse::kLeft, kvtest::Mouse::kRight}) {
        Open();
        // The press lands on the bystander, but the menu holds the capture.
        OnGui([&] { kvtest::MouseClick(bystander_.Handle(), {7, 9}, button); });
        OnGui([&] { EXPECT_FALSE(pui::IsWindowVisible(menu_.Handle())); });
        kvtest::FlushGuiQueue();
    }
    EXPECT_EQ(bystander_.events, (std::vector<std::string>{"left down 7,9", "left up", "right down", "right up"}));
    EXPECT_TRUE(rig_.Commands().empty());
}

TEST_P(ContextMenuTest, LosingTheCaptureClosesWithoutACommand) {
    Open();
    OnGui([&] {
        // Highlights First, so that a close which treated the highlighted row as chosen would post
        // 40001 and fail the last check.
        kvtest::MouseMove(menu_.Handle(), RowCentre(1));
        pui::SetCapture(bystander_.Handle());
        EXPECT_FALSE(pui::IsWindowVisible(menu_.Handle()));
        EXPECT_EQ(pui::GetCapture(), bystander_.Handle());  // the new holder keeps it
        pui::ReleaseCapture();
    });
    kvtest::FlushGuiQueue();
    EXPECT_TRUE(rig_.Commands().empty());
}

TEST_P(ContextMenuTest, HighlightedRowShowsItsIconInverted) {
    Open();
    const int icon = Scaled(17);
    // The icon is centred in the row's height, and the same margin is used from the left. At 100
    // percent the icon is 17 and the margin 7, so the pixel read is (11, 19).
    const int at = (RowHeight() - icon) / 2;
    auto iconPixel = [&] {
        const QImage row = kvtest::GrabWindow(menu_.Row(1).Handle());
        return kvtest::PixelRgb(row, at + icon / 4, at + icon * 3 / 4);  // on the icon's blue box
    };
    const uint32_t plain = iconPixel();
    OnGui([&] { kvtest::MouseMove(menu_.Handle(), RowCentre(1)); });
    const uint32_t inverted = iconPixel();
    kvtest::KeepPng(kvtest::GrabWindow(menu_.Handle()), "menu_highlighted_" + std::to_string(GetParam()));
    // The low byte is blue and the bits from 16 up are red. Inverting a colour swaps which of the
    // two is larger, so comparing them avoids depending on exact shades.
    EXPECT_GT(plain & 0xFF, plain >> 16) << std::hex << plain;           // blue
    EXPECT_GT(inverted >> 16, inverted & 0xFF) << std::hex << inverted;  // orange
}

INSTANTIATE_TEST_SUITE_P(AtDpi, ContextMenuTest, ::testing::ValuesIn(kvtest::kTestedDpiScales));

// Stands apart from the fixture, whose constructor always adds rows. Without rows, Popup must
// neither create a window nor take the capture.
TEST(ContextMenuEmpty, AMenuWithoutRowsShowsNothing) {
    kvtest::UiRig rig;
    ui::CContextMenu menu;
    kvtest::CloseOnGui menuCloser(menu);
    OnGui([&] {
        menu.Popup(10, 10);
        EXPECT_EQ(menu.Handle(), pui::kNoWindow);
        EXPECT_EQ(pui::GetCapture(), pui::kNoWindow);
    });
}

}  // namespace
