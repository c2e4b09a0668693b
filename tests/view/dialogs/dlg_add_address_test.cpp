// "Add Browser" and "Add IP Camera" with the core scripted, at 100 % and 150 %: completion and
// refusal of typed addresses, the ways out, cue texts from the settings table, the history with
// masked passwords, the recent tiles and the dialog's growth, and a tile's unchecked address.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <fstream>
#include <iterator>

#include "base/app_settings.h"
#include "base/logfile.h"
#include "platform/ui/message_box.h"
#include "tests/view/dialogs/add_address_fixture.h"
#include "view/dialogs/dlg_add_browser.h"
#include "view/dialogs/dlg_add_ipcam.h"

namespace {

namespace pui = platform::ui;
using kvtest::OnGui;
using ui::CDlgAddAddress;
using ui::CDlgAddBrowser;
using ui::CDlgAddIpcam;

constexpr const char* kInvalidUrl = "Invalid URL.\nPlease check the URL address and try again.";

class AddressDialogTest : public kvtest::AddressDialogFixture, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        AddressDialogFixture::SetUp();
        dpi_.emplace(GetParam());  // after the start, which reads the screen's scale
    }
    void TearDown() override {
        AddressDialogFixture::TearDown();
        dpi_.reset();
    }
    int Scaled(int value) const { return value * GetParam() / 100; }
    CDlgAddAddress& OpenKind(bool camera) {
        if (camera) return Open<CDlgAddIpcam>();
        return Open<CDlgAddBrowser>();
    }
    pui::Rect Bounds(pui::WindowHandle window) {
        pui::Rect bounds{};
        OnGui([&] { bounds = pui::GetWindowBounds(window).value_or(pui::Rect{}); });
        return bounds;
    }

    std::optional<kvtest::DpiOverride> dpi_;
};

TEST_P(AddressDialogTest, TypedAddressesAreTakenCompletedOrRefusedTable) {
    struct Case {
        bool camera;
        const char* typed;
        const char* taken;  // null: refused with the invalid-URL box
    } cases[] = {
        {false, "example.com/live", "http://example.com/live"},
        {false, "https://example.com", "https://example.com"},
        {false, "file:///home/user/page.html", "file:///home/user/page.html"},  // a scheme is never checked further
        {false, "", nullptr},
        {false, "/just/a/path", nullptr},  // the scheme goes in front, but no host follows
        {true, "10.0.0.5:554/stream", "rtsp://10.0.0.5:554/stream"},
        {true, "admin:pw@10.0.0.5", "rtsp://admin:pw@10.0.0.5"},
        {true, "http://cam.local/video.mjpg", "http://cam.local/video.mjpg"},
        {true, "", nullptr},
        {true, "cam.local:99999", nullptr},  // a port the parser cannot read: no parts at all
    };
    for (const Case& c : cases) {
        const size_t before = NewBoxes().size();
        CDlgAddAddress& dialog = OpenKind(c.camera);
        OnGui([&] {
            Type(dialog, c.typed);
            Press(dialog, 1);
        });
        if (c.taken) {
            EXPECT_EQ(Result(), ui::kDialogOk) << c.typed;
            EXPECT_EQ(dialog.Result().path, c.taken);
            EXPECT_EQ(NewBoxes().size(), before) << c.typed;
            continue;
        }
        ASSERT_EQ(NewBoxes().size(), before + 1) << c.typed;
        const auto box = NewBoxes().back();
        EXPECT_EQ(box.text, kInvalidUrl);
        EXPECT_EQ(box.caption, "Kestrava");
        EXPECT_EQ(box.type, pui::MB_ICONERROR);
        EXPECT_EQ(box.owner, pui::kNoWindow);
        EXPECT_TRUE(Running(dialog)) << c.typed << ": the dialog stays open";
        OnGui([&] {
            EXPECT_EQ(Shown(dialog), c.typed) << "the typed text stays as it was";
            EXPECT_EQ(pui::GetFocus(), Field(dialog).EditWindow());
            Press(dialog, 2);
        });
        EXPECT_EQ(Result(), ui::kDialogCancel) << c.typed;
    }
}

TEST_P(AddressDialogTest, EnterInTheFieldAddsAndEveryOtherWayOutCancels) {
    CDlgAddAddress& entered = Open<CDlgAddBrowser>();
    OnGui([&] {
        kvtest::FocusWindow(Field(entered).EditWindow());
        kvtest::TypeText("example.org");
        kvtest::KeyClick(Qt::Key_Return);
    });
    EXPECT_EQ(Result(), ui::kDialogOk);
    EXPECT_EQ(entered.Result().path, "http://example.org");

    const std::function<void(CDlgAddAddress&)> ways[] = {
        [](CDlgAddAddress& d) { Press(d, 2); },
        [](CDlgAddAddress& d) { Press(d, ui::kCmdDialogClose); },
        [](CDlgAddAddress& d) { pui::SendMessage(d.Handle(), pui::WM_KEYDOWN, pui::VK_ESCAPE, 0); },
        [](CDlgAddAddress&) { kvtest::KeyClick(Qt::Key_Escape); },  // Esc in the field
    };
    for (const auto& way : ways) {
        CDlgAddAddress& dialog = Open<CDlgAddIpcam>();
        OnGui([&] {
            Type(dialog, "10.0.0.9");
            kvtest::FocusWindow(Field(dialog).EditWindow());
            way(dialog);
        });
        EXPECT_EQ(Result(), ui::kDialogCancel);
        EXPECT_EQ(dialog.Result().path, "") << "nothing is taken on the way out";
    }
    EXPECT_TRUE(NewBoxes().empty());
    EXPECT_TRUE(MainEnabled());
}

TEST_P(AddressDialogTest, CueTextsComeFromTheSettingsTableAndNoRecentKeepsTheSize) {
    const auto table = pictures_ / "settings.tsv";
    std::ofstream(table) << "browser_address_cue\thttps://cue.example/page\nipcam_address_cue\trtsp://[u:p@]10.1.2.3:8554\n";
    LoadAppSettings(table);
    for (const auto& [camera, cue, heading] : {std::tuple{false, "https://cue.example/page", "Recently opened URLs"},
                                               std::tuple{true, "rtsp://[u:p@]10.1.2.3:8554", "Recently added cameras"}}) {
        CDlgAddAddress& dialog = OpenKind(camera);
        OnGui([&] {
            EXPECT_EQ(dialog.Name(), camera ? "Add IP Camera" : "Add Browser");
            EXPECT_EQ(Field(dialog).Hint(), cue);
            EXPECT_EQ(dialog.FindControl(ui::kRecentHeadingId)->Text(), heading);
            EXPECT_FALSE(HeadingVisible(dialog));
            EXPECT_TRUE(Field(dialog).Items().empty());
            EXPECT_TRUE(dialog.Tiles().empty());
            EXPECT_EQ(pui::GetFocus(), Field(dialog).EditWindow());
            const auto bounds = pui::GetWindowBounds(dialog.Handle()).value();
            EXPECT_EQ(bounds.width, Scaled(640));
            EXPECT_EQ(bounds.height, Scaled(220));
            Press(dialog, 2);
        });
        EXPECT_EQ(Result(), ui::kDialogCancel);
    }
    LoadAppSettings(DefaultAppSettingsFile());
}

TEST_P(AddressDialogTest, HistoryShowsPasswordsMaskedAndGivesTheChosenFullAddress) {
    // Two cameras that differ only in their password look alike in the list.
    SetRecents({Recent("https://user:pagepass@intranet.example/board", true)},
               {Recent("rtsp://admin:s3cret@10.0.0.7:554/live", true), Recent("rtsp://admin:0ther@10.0.0.7:554/live", true),
                Recent("http://cam.local/mjpeg", false)});
    const ui::ItemPairs cameraHistory{
        {"rtsp://admin:****@10.0.0.7:554/live", "rtsp://admin:s3cret@10.0.0.7:554/live"},
        {"rtsp://admin:****@10.0.0.7:554/live", "rtsp://admin:0ther@10.0.0.7:554/live"},
        {"http://cam.local/mjpeg", "http://cam.local/mjpeg"},
    };
    CDlgAddAddress& camera = Open<CDlgAddIpcam>();
    std::vector<std::string> shownTexts;
    OnGui([&] {
        EXPECT_EQ(Field(camera).Items(), cameraHistory);
        EXPECT_EQ(Shown(camera), "") << "no item is preselected";
        int chosen = 0;
        Field(camera).GetInt(chosen);
        EXPECT_EQ(chosen, -1);
        for (const auto& tile : camera.Tiles()) shownTexts.push_back(tile->NameLabel().Text());
        pui::SendMessage(Field(camera).Handle(), pui::CB_SETCURSEL, 1, 0);  // the user picks the second
        shownTexts.push_back(Shown(camera));
        Press(camera, 1);
    });
    EXPECT_EQ(Result(), ui::kDialogOk);
    EXPECT_EQ(camera.Result().path, "rtsp://admin:0ther@10.0.0.7:554/live");
    EXPECT_EQ(shownTexts, (std::vector<std::string>{"rtsp://10.0.0.7:554", "rtsp://10.0.0.7:554",
                                                    "rtsp://admin:****@10.0.0.7:554/live"}));

    CDlgAddAddress& page = Open<CDlgAddBrowser>();
    OnGui([&] {
        EXPECT_EQ(Field(page).Items(), (ui::ItemPairs{{"https://user:****@intranet.example/board",
                                                       "https://user:pagepass@intranet.example/board"}}));
        pui::SendMessage(Field(page).Handle(), pui::CB_SETCURSEL, 0, 0);
        Press(page, 1);
    });
    EXPECT_EQ(Result(), ui::kDialogOk);
    EXPECT_EQ(page.Result().path, "https://user:pagepass@intranet.example/board");

    std::ifstream log(g_logfile.Path(), std::ios::binary);
    const std::string logged{std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>()};
    for (const char* secret : {"s3cret", "0ther", "pagepass"}) EXPECT_EQ(logged.find(secret), std::string::npos) << secret;
}

TEST_P(AddressDialogTest, SevenRecentsGiveSixTilesInTwoRowsGrowingTheDialog) {
    std::vector<SourceDesc> recents;
    for (int i = 0; i < 7; ++i) recents.push_back(Recent("http://host" + std::to_string(i) + ".example/p", true));
    recents[2].path = "https://secure.example:8443/x";
    SetRecents(recents, {});
    CDlgAddAddress& dialog = Open<CDlgAddBrowser>();
    const pui::Rect main = Bounds(MainHandle());
    OnGui([&] {
        EXPECT_EQ(Field(dialog).Items().size(), 7u) << "the history lists all seven";
        ASSERT_EQ(dialog.Tiles().size(), 6u);
        EXPECT_TRUE(HeadingVisible(dialog));
        const auto bounds = pui::GetWindowBounds(dialog.Handle()).value();
        const int height = Scaled(220) + 2 * Scaled(212) + Scaled(24);
        EXPECT_EQ(bounds.height, height);
        EXPECT_EQ(bounds.width, Scaled(640));
        EXPECT_EQ(bounds.y, height < main.height ? main.y + (main.height - height) / 2 : main.y);
        // Three columns over the width between the side margins, rows 212 apart from 234.
        const int columns[3] = {Scaled(24), (Scaled(640) - 2 * Scaled(24)) / 3 + Scaled(24),
                                (Scaled(640) - 2 * Scaled(24)) / 3 * 2 + Scaled(24)};
        for (size_t k = 0; k < 6; ++k) {
            const auto& tile = *dialog.Tiles()[k];
            EXPECT_EQ(tile.Index(), static_cast<int>(k));
            EXPECT_EQ(tile.Address(), recents[k].path);
            EXPECT_EQ(pui::GetWindowBounds(tile.Handle()),
                      (pui::Rect{columns[k % 3], static_cast<int>(k / 3) * Scaled(212) + Scaled(234), Scaled(192),
                                 Scaled(196)}))
                << k;
        }
        EXPECT_EQ(dialog.Tiles()[0]->NameLabel().Text(), "http://host0.example:80");
        EXPECT_EQ(dialog.Tiles()[2]->NameLabel().Text(), "https://secure.example:8443");
        Press(dialog, 2);
    });
    EXPECT_EQ(Result(), ui::kDialogCancel);
}

TEST_P(AddressDialogTest, MissingThumbnailsSkipTheTileButKeepTheHistoryEntry) {
    SourceDesc unpictured = Recent("rtsp://10.0.0.3:554/b", false);
    unpictured.properties.clear();  // no "thumbnail" at all
    SetRecents({Recent("http://gone.example/", false)},
               {Recent("rtsp://10.0.0.1:554/a", true), Recent("rtsp://10.0.0.2:554/gone", false), unpictured,
                Recent("rtsp://10.0.0.4/d", true)});
    CDlgAddAddress& camera = Open<CDlgAddIpcam>();
    OnGui([&] {
        EXPECT_EQ(Field(camera).Items().size(), 4u);
        ASSERT_EQ(camera.Tiles().size(), 2u);
        EXPECT_EQ(camera.Tiles()[0]->Address(), "rtsp://10.0.0.1:554/a");
        EXPECT_EQ(camera.Tiles()[1]->Address(), "rtsp://10.0.0.4/d");
        EXPECT_EQ(camera.Tiles()[1]->Index(), 1);
        EXPECT_EQ(camera.Tiles()[1]->NameLabel().Text(), "rtsp://10.0.0.4:0") << "the parser's port for rtsp";
        EXPECT_TRUE(HeadingVisible(camera));
        EXPECT_EQ(pui::GetWindowBounds(camera.Handle())->height, Scaled(220) + Scaled(212) + Scaled(24)) << "one row";
        Press(camera, 2);
    });
    EXPECT_EQ(Result(), ui::kDialogCancel);

    CDlgAddAddress& page = Open<CDlgAddBrowser>();  // its only recent has lost its picture
    OnGui([&] {
        EXPECT_EQ(Field(page).Items().size(), 1u);
        EXPECT_TRUE(page.Tiles().empty());
        EXPECT_FALSE(HeadingVisible(page));
        EXPECT_EQ(pui::GetWindowBounds(page.Handle())->height, Scaled(220));
        Press(page, 2);
    });
    EXPECT_EQ(Result(), ui::kDialogCancel);
}

TEST_P(AddressDialogTest, ATileClickTakesItsAddressUncheckedWhateverTheFieldHolds) {
    // Addresses are listed as they were added; a tile's is never checked or completed again.
    SetRecents({}, {Recent("rtsp://10.0.0.1:554/a", true), Recent("no scheme at all", true)});
    CDlgAddAddress& dialog = Open<CDlgAddIpcam>();
    OnGui([&] {
        Type(dialog, "something else");
        const ui::CButton& button = const_cast<ui::CRecentPreview&>(*dialog.Tiles()[1]).AddAgainButton();
        kvtest::MouseClick(button.Handle(), {Scaled(20), Scaled(10)});
    });
    EXPECT_EQ(Result(), ui::kDialogOk);
    EXPECT_EQ(dialog.Result().path, "no scheme at all");
    EXPECT_TRUE(NewBoxes().empty());

    // A tile index the dialog does not have changes nothing.
    CDlgAddAddress& other = Open<CDlgAddIpcam>();
    OnGui([&] { ui::SendCommand(other.Handle(), ui::kCmdAddAgain, 5, pui::kNoWindow); });
    EXPECT_TRUE(Running(other));
    OnGui([&] { Press(other, 2); });
    EXPECT_EQ(Result(), ui::kDialogCancel);
    EXPECT_EQ(other.Result().path, "");
}

INSTANTIATE_TEST_SUITE_P(Scales, AddressDialogTest, ::testing::ValuesIn(kvtest::kTestedDpiScales));

}  // namespace
