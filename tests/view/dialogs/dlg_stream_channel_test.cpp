// The service chooser over the running main window: the initial tile, selecting by tile or by
// name, and the ways out.
#include <gtest/gtest.h>

#include "tests/view/dialogs/encoder_form_fixture.h"
#include "view/dialogs/dlg_stream_channel.h"

namespace {

using kvtest::OnGui;
using ui::CDlgStreamChannel;

// Drives the service chooser by pressing its tiles and names and checks which tile is selected,
// how the controls look and what the dialog ends with. A service number is the distance of its
// tile from the first one: tile 4 is service 0 and tile 10 is service 6. The names run in parallel
// from 260, so pressing 266 selects tile 10.
class ServiceChooserTest : public kvtest::EncoderFormTest {
protected:
    // GetBorder fills a struct passed to it; only the width matters here.
    static int BorderWidth(const CDlgStreamChannel& chooser, int id) {
        ui::ControlBorder border;
        chooser.FindControl(id)->GetBorder(border);
        return border.width;
    }
    // Returns every selected tile in id order, so comparing with a list of one also proves that no
    // second tile stayed selected.
    static std::vector<int> SelectedTiles(const CDlgStreamChannel& chooser) {
        std::vector<int> tiles;
        for (int id = ui::kFirstServiceTile; id <= ui::kLastServiceTile; ++id)
            if (chooser.FindControl(id)->IsSelected()) tiles.push_back(id);
        return tiles;
    }
};

TEST_F(ServiceChooserTest, OpensOnMyFreeCamsAndANameOrTileMovesTheSelection) {
    auto& chooser = Open<CDlgStreamChannel>(std::string("https://example.org"));
    OnGui([&] {
        EXPECT_EQ(chooser.Name(), "Add Channel");
        EXPECT_EQ(SelectedTiles(chooser), std::vector<int>{4});
        EXPECT_EQ(chooser.SelectedService(), 0);
        Press(chooser, 266);  // the "Twitch" name
        EXPECT_EQ(SelectedTiles(chooser), std::vector<int>{10});
        // Selection shows in three places: the name's text colour (47 against 3), the tile's
        // background (21 against 22) and its border (1 against 0).
        EXPECT_EQ(chooser.FindControl(266)->TextColorId(), 47);
        EXPECT_EQ(chooser.FindControl(260)->TextColorId(), 3);
        EXPECT_EQ(chooser.FindControl(10)->BackgroundColorId(), 21);
        EXPECT_EQ(chooser.FindControl(4)->BackgroundColorId(), 22);
        EXPECT_EQ(BorderWidth(chooser, 4), 0);
        EXPECT_EQ(BorderWidth(chooser, 10), 1);
        // A second press must not toggle the tile off.
        Press(chooser, 12);  // the Custom tile, twice: still selected
        Press(chooser, 12);
        EXPECT_EQ(SelectedTiles(chooser), std::vector<int>{12});
        EXPECT_EQ(chooser.SelectedService(), 8);
        Press(chooser, 266);
    });
    EXPECT_TRUE(Running(chooser));  // selecting never ends the dialog
    OnGui([&] { Press(chooser, 1); });
    EXPECT_EQ(Result(), ui::kDialogOk);
    // Read after the dialog has ended, which works because the fixture still owns the object.
    EXPECT_EQ(chooser.SelectedService(), 6);
}

TEST_F(ServiceChooserTest, InitialTileComesFromTheOpenerAndCancelEndsWithTwo) {
    // Made by hand and not through Open, because the initial tile has to be set between
    // construction and the modal run.
    OnGui([&] { dialogs_.push_back(std::make_unique<CDlgStreamChannel>("https://example.org")); });
    auto& chooser = static_cast<CDlgStreamChannel&>(*dialogs_.back());
    OnGui([&] { chooser.SetInitialTile(ui::kFirstServiceTile + 13); });
    runs_.push_back(StartModal(chooser));
    OnGui([&] {
        // First tile + 13 gives service 13, by the same distance rule.
        EXPECT_EQ(chooser.SelectedService(), 13);
        Press(chooser, 2);
    });
    EXPECT_EQ(Result(), ui::kDialogCancel);
}

}  // namespace
