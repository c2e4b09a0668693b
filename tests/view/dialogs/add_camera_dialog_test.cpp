// The add-webcam dialog over the running main window with FakeCore listing the cameras: tile
// rows and sizes at 100 % and 150 %, which cameras are offered, the tiles' lists and default
// choices, what "Add camera" gives the opener for every list state, and the live previews
// started per tile and stopped on every way out.
#include "view/dialogs/add_camera_dialog.h"

#include <gtest/gtest.h>

#include <optional>
#include <tuple>

#include "base/protocol/codes.h"
#include "base/source_desc.h"
#include "tests/view/dialogs/pick_dialog_fixture.h"

namespace {

namespace pui = platform::ui;
using namespace kestrava;
using kvtest::OnGui;
using ui::CCamPreview;
using ui::CDlgAddCamera;
using Caps = std::vector<WebcamInfo::Capability>;

// A camera as the core lists it: no chosen size or rate yet.
WebcamInfo Camera(const std::string& name, const std::string& id, Caps caps = {{640, 480, 30.0f}}) {
    // The path is built from the id, so id "3" gives /dev/video3; tests can tell cameras apart by
    // either.
    WebcamInfo camera{name, id, "/dev/video" + id, 0, 0, 0, 0.0f, std::move(caps)};
    return camera;
}

// A webcam source of the scene as CMD_LIST_SCENE_WEBCAMS gives it: name and id only.
WebcamInfo InScene(const std::string& id) { return {"Layer", id, "", 0, 0, 0, 0.0f, {}}; }

// Two preview records count as the same when window, id, path and kind agree. The tuple lets a
// stop record be compared with its start record in one check.
auto Key(const SourcePreviewDesc& d) { return std::make_tuple(d.window, d.idText, d.pathText, d.kind); }

// Sets up the core's answers for the camera dialog. The handlers read the members below at the
// time of each request, so a test changes cameras_ or scene_ between two dialogs without
// registering anything again.
class AddCameraDialogTest : public kvtest::PickDialogTest {
protected:
    void SetUp() override {
        // The base fixture goes first, since the handlers below are registered on the core_ it
        // provides.
        PickDialogTest::SetUp();
        core_.OnCommand<std::vector<WebcamInfo>>(CMD_ENUM_WEBCAMS, [this](std::vector<WebcamInfo>& list) {
            if (!coreAnswers_) return 0;  // as the view answers before a core registers
            list = cameras_;
            return 1;
        });
        core_.OnCommand<std::vector<WebcamInfo>>(CMD_LIST_SCENE_WEBCAMS, [this](std::vector<WebcamInfo>& list) {
            list = scene_;
            return 1;
        });
        core_.OnCommand<SourcePreviewDesc>(CMD_START_SOURCE_PREVIEW, [](SourcePreviewDesc&) { return 1; });
        core_.OnCommand<SourcePreviewDesc>(CMD_STOP_SOURCE_PREVIEW, [this](SourcePreviewDesc& preview) {
            // The window has to be looked up while the stop command is being handled; once the
            // dialog has ended, the records alone could no longer tell whether it still existed.
            if (!pui::IsWindow(preview.window)) ++stoppedAfterWindowWent_;
            return 1;
        });
    }

    // Copies the names on the GUI thread, in tile order, so the caller can compare them after the
    // tiles are gone.
    std::vector<std::string> TileNames(CDlgAddCamera& dialog) {
        std::vector<std::string> names;
        OnGui([&] {
            for (const auto& tile : dialog.Tiles()) names.push_back(tile->Name());
        });
        return names;
    }
    // Every tile started its preview with its own video window and camera, and once the
    // dialog ended each preview was stopped with the record it was started with, while its
    // window still existed.
    void ExpectPreviewsStartedPerTileAndStopped(const std::vector<SourcePreviewDesc>& started,
                                                const std::vector<WebcamInfo>& offered, const char* what) {
        // The sizes must match before offered is indexed. A failed ASSERT leaves only this helper,
        // and the calling test carries on with its next case.
        ASSERT_EQ(started.size(), offered.size()) << what;
        for (size_t i = 0; i < started.size(); ++i) {
            EXPECT_EQ(started[i].idText, offered[i].deviceId) << what;
            EXPECT_EQ(started[i].pathText, offered[i].devicePath) << what;
            EXPECT_EQ(started[i].kind, kSourceWebcam) << what;
        }
        // The records reach back to the last ClearCalls, so a test that opens several dialogs has
        // to clear between them or earlier stops are counted again.
        const auto stopped = Records<SourcePreviewDesc>(CMD_STOP_SOURCE_PREVIEW);
        ASSERT_EQ(stopped.size(), started.size()) << what;
        // Compared index by index, so previews must also be stopped in the order they were
        // started.
        for (size_t i = 0; i < started.size(); ++i) EXPECT_EQ(Key(stopped[i]), Key(started[i])) << what;
        EXPECT_EQ(stoppedAfterWindowWent_, 0) << what;
    }

    std::vector<WebcamInfo> cameras_;
    std::vector<WebcamInfo> scene_;
    bool coreAnswers_ = true;
    // Counts over the whole test and is not reset between cases; one late stop makes each later
    // check fail as well.
    int stoppedAfterWindowWent_ = 0;
};

// Opens the dialog once per case, measures it on the GUI thread, then closes it and checks the
// previews of that round.
TEST_F(AddCameraDialogTest, FourTilesToARowSizedAt100And150Percent) {
    // Title strip 80 (theme size 114); columns 308, rows 346, tiles 284 x 322, margin 24; each
    // value scaled on its own.
    struct Case {
        int scale;
        int cameras;
        int width, height;  // the dialog's client area
        // Five cameras at 100 %: the fifth wraps to x 24, y 80 + 346 = 426, and the client area is
        // 24 + 4 * 308 = 1256 wide and 80 + 2 * 346 = 772 high. Nine at 150 %: the last tile is at
        // y 120 + 2 * 519 = 1158.
        ui::Bounds lastTile;
    } const cases[] = {
        {100, 1, 332, 426, {24, 80, 284, 322}},    {100, 3, 948, 426, {640, 80, 284, 322}},
        {100, 4, 1256, 426, {948, 80, 284, 322}},  {100, 5, 1256, 772, {24, 426, 284, 322}},
        {100, 9, 1256, 1118, {24, 772, 284, 322}}, {150, 1, 498, 639, {36, 120, 426, 483}},
        {150, 3, 1422, 639, {960, 120, 426, 483}}, {150, 8, 1884, 1158, {1422, 639, 426, 483}},
        {150, 9, 1884, 1677, {36, 1158, 426, 483}},
    };
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.cameras) + " cameras at " + std::to_string(c.scale) + " %";
        // Has to be in place before the dialog opens, since the layout is measured at this scale,
        // and lasts until the end of the round.
        kvtest::DpiOverride dpi(c.scale);
        core_.ClearCalls();
        cameras_.clear();
        for (int i = 0; i < c.cameras; ++i) cameras_.push_back(Camera("Cam " + std::to_string(i), std::to_string(i)));
        CDlgAddCamera& dialog = Open<CDlgAddCamera>();
        // Integer division rounds down: at 150 % the video height 213 becomes 319 and the list
        // position 25 becomes 37. Sums are therefore built from scaled parts, not scaled
        // afterwards.
        const auto S = [&](int v) { return v * c.scale / 100; };
        std::vector<SourcePreviewDesc> expectedStarts;
        OnGui([&] {
            const auto client = pui::GetClientRect(dialog.Handle()).value_or(pui::Rect{});
            EXPECT_EQ(client.width, c.width) << what;
            EXPECT_EQ(client.height, c.height) << what;
            // Inside the lambda a failed ASSERT only leaves the lambda. expectedStarts then stays
            // empty, so the count check after it fails too if previews were started.
            ASSERT_EQ(dialog.Tiles().size(), static_cast<size_t>(c.cameras)) << what;
            EXPECT_EQ(dialog.Tiles().back()->GetBoundsInParent(), c.lastTile) << what;
            CCamPreview& tile = *dialog.Tiles().front();
            EXPECT_TRUE(pui::IsWindowVisible(tile.Handle())) << what;
            EXPECT_EQ(tile.VideoWindow().GetBoundsInParent(), (ui::Bounds{0, 0, S(284), S(213)})) << what;
            // The strip is placed from the bottom edge: at 150 % its top is 483 - 48 = 435.
            EXPECT_EQ(tile.AddButton().GetBoundsInParent(), (ui::Bounds{0, S(322) - S(32), S(284), S(32)})) << what;
            for (auto [list, x, width] : {std::tuple{&tile.ResolutionList(), 25, 96}, {&tile.FrameRateList(), 145, 60}}) {
                const ui::Bounds at = list->GetBoundsInParent();
                EXPECT_EQ(std::tie(at.x, at.y, at.width), std::make_tuple(S(x), S(250), S(width))) << what;
            }
            // The window handles are collected while the dialog is open. Only the window field is
            // used from these records; ids and paths are checked against the cameras later.
            for (const auto& shown : dialog.Tiles())
                expectedStarts.push_back({shown->VideoWindow().Handle(), "", "", 0});
        });
        const auto started = Records<SourcePreviewDesc>(CMD_START_SOURCE_PREVIEW);
        ASSERT_EQ(started.size(), expectedStarts.size()) << what;
        for (size_t i = 0; i < started.size(); ++i) EXPECT_EQ(started[i].window, expectedStarts[i].window) << what;
        CloseButton(dialog);
        EXPECT_EQ(Result(), ui::kDialogCancel) << what;
        // scene_ is empty here, so each camera is offered and cameras_ can stand in for the
        // offered list.
        ExpectPreviewsStartedPerTileAndStopped(started, cameras_, what.c_str());
    }
}

TEST_F(AddCameraDialogTest, OffersTheCamerasNeitherOursNorInTheSceneAndRefusesOnlyWhenNoneIsLeft) {
    const WebcamInfo a = Camera("Cam A", "0"), b = Camera("Cam B", "1");
    // The two names differ in the case of the word: the one with the capital is expected to be
    // left out, the lower-case one is expected to be offered like any other camera.
    const WebcamInfo ours = Camera("Kestrava Video Driver", "2"), lower = Camera("kestrava cam", "3");
    struct Case {
        const char* what;
        std::vector<WebcamInfo> cameras;
        std::vector<WebcamInfo> scene;
        std::vector<std::string> offered;  // empty: refused
        // The text of the message box the case must bring up; no value means that none may appear.
        std::optional<std::string> box;
        // When false, the enumeration returns 0. The dialog is then refused without a message,
        // unlike an answered but empty list, which reports that no webcam was found.
        bool coreAnswers = true;
    } const cases[] = {
        {"our own camera is left out", {ours, a, b}, {}, {"Cam A", "Cam B"}, {}},
        {"the word is matched with its case", {lower}, {}, {"kestrava cam"}, {}},
        {"one of two in the scene", {a, b}, {InScene("0")}, {"Cam B"}, {}},
        {"matched by the exact id", {a, b}, {InScene("00")}, {"Cam A", "Cam B"}, {}},
        // As many scene webcams as cameras, yet one camera is free: the scene shows one twice.
        {"one camera shown twice", {a, b}, {InScene("0"), InScene("0")}, {"Cam B"}, {}},
        {"a camera that is gone", {a, b}, {InScene("7"), InScene("1")}, {"Cam A"}, {}},
        {"every camera in use", {a, b}, {InScene("1"), InScene("0")}, {}, "All available webcams are already used."},
        {"no camera", {}, {}, {}, "No webcams found in the system."},
        {"only our own camera", {ours}, {}, {}, "No webcams found in the system."},
        {"the core does not answer", {a}, {}, {}, {}, false},
    };
    // BoxTexts returns the texts of the whole test so far, so a running total is kept and each
    // case may add one or none. The three refusals with a message bring it to 3, and the
    // unanswered request leaves it there.
    size_t boxes = 0;
    for (const Case& c : cases) {
        core_.ClearCalls();
        cameras_ = c.cameras;
        scene_ = c.scene;
        coreAnswers_ = c.coreAnswers;
        CDlgAddCamera& dialog = Open<CDlgAddCamera>();
        if (c.offered.empty()) {
            // A refusal gives 0, which keeps it apart from a cancel by the user, and no preview
            // may have been started on the way.
            EXPECT_EQ(Result(), 0) << c.what;
            EXPECT_TRUE(Records<SourcePreviewDesc>(CMD_START_SOURCE_PREVIEW).empty()) << c.what;
        } else {
            EXPECT_TRUE(Running(dialog)) << c.what;
            EXPECT_EQ(TileNames(dialog), c.offered) << c.what;
            CloseButton(dialog);
            EXPECT_EQ(Result(), ui::kDialogCancel) << c.what;
        }
        const auto texts = BoxTexts();
        ASSERT_EQ(texts.size(), boxes + (c.box ? 1 : 0)) << c.what;
        if (c.box) {
            EXPECT_EQ(texts.back(), *c.box) << c.what;
        }
        boxes = texts.size();
    }
}

TEST_F(AddCameraDialogTest, ListsHoldEachTextOnceLargestFirstWithThePreferredDefaults) {
    struct Case {
        const char* what;
        Caps caps;
        // Sizes and rates are pooled over the camera's modes, each text once. "repeated modes" has
        // five modes but three sizes and three rates. Sorting the sizes as text would put 960x540
        // before 3840x2160, which the case with numeric widths rules out.
        std::vector<std::string> sizes, rates;
        std::string size, rate;  // chosen; empty: no selection
    } const cases[] = {
        {"three sizes", {{1920, 1080, 30}, {1280, 960, 30}, {640, 480, 30}},
         {"1920x1080", "1280x960", "640x480"}, {"30.00"}, "1280x960", "30.00"},
        {"three rates", {{640, 480, 60}, {640, 480, 30}, {640, 480, 15}},
         {"640x480"}, {"60.00", "30.00", "15.00"}, "640x480", "30.00"},
        {"repeated modes", {{640, 480, 30}, {1280, 720, 15}, {640, 480, 30}, {1920, 1080, 29.97f}, {1280, 720, 30}},
         {"1920x1080", "1280x720", "640x480"}, {"30.00", "29.97", "15.00"}, "1280x720", "30.00"},
        {"widths compared as numbers", {{320, 180, 25}, {3840, 2160, 24}, {960, 540, 25}},
         {"3840x2160", "960x540", "320x180"}, {"25.00", "24.00"}, "960x540", "25.00"},
        {"1024 before 640", {{640, 480, 20}, {1024, 768, 20}, {800, 600, 20}},
         {"1024x768", "800x600", "640x480"}, {"20.00"}, "1024x768", "20.00"},
        {"29.97 before 25", {{848, 480, 25}, {848, 480, 29.97f}}, {"848x480"}, {"29.97", "25.00"}, "848x480", "29.97"},
        {"nothing preferred", {{320, 240, 10}}, {"320x240"}, {"10.00"}, "", ""},
    };
    for (const Case& c : cases) {
        cameras_ = {Camera("Cam", "0", c.caps)};
        CDlgAddCamera& dialog = Open<CDlgAddCamera>();
        OnGui([&] {
            ASSERT_EQ(dialog.Tiles().size(), 1u) << c.what;
            CCamPreview& tile = *dialog.Tiles().front();
            for (auto [list, texts, chosen] : {std::tuple{&tile.ResolutionList(), &c.sizes, &c.size},
                                               {&tile.FrameRateList(), &c.rates, &c.rate}}) {
                std::vector<std::string> items;
                for (const auto& item : list->Items()) items.push_back(item.first);
                EXPECT_EQ(items, *texts) << c.what;
                std::string text;
                list->GetText(text);
                EXPECT_EQ(text, *chosen) << c.what;
                // Starts at 0, which would read as a selection, so a case without a default passes
                // only if GetInt writes a negative index.
                int index = 0;
                list->GetInt(index);
                EXPECT_EQ(index < 0, chosen->empty()) << c.what;
            }
        });
        CloseButton(dialog);
        EXPECT_EQ(Result(), ui::kDialogCancel) << c.what;
    }
}

// What a tile's choice is for every state of its lists: an unreadable list gives way to the
// first capability, so no zero size and no NaN rate reaches the core.
TEST_F(AddCameraDialogTest, TheChoiceFallsBackToTheFirstCapabilityForWhatTheListsCannotGive) {
    struct Case {
        const char* what;
        std::optional<std::string> size, rate;  // the list's only item, selected; nullopt: no selection
        int width, height;
        float frameRate;
    } const cases[] = {
        {"both chosen", "1920x1080", "60.00", 1920, 1080, 60.0f},
        {"no selection in either", {}, {}, 800, 600, 24.0f},
        {"no size chosen", {}, "15.00", 800, 600, 15.0f},
        {"no rate chosen", "640x480", {}, 640, 480, 24.0f},
        {"empty texts", "", "", 800, 600, 24.0f},
        {"letters", "wide", "fast", 800, 600, 24.0f},
        {"a width alone", "640", "nan", 800, 600, 24.0f},
        {"a width and the x", "640x", "inf", 800, 600, 24.0f},
        {"zero width", "0x480", "0", 800, 600, 24.0f},
        {"negative", "-640x480", "-30", 800, 600, 24.0f},
        {"trailing words", "1280x720 (16:9)", "29.97 fps", 1280, 720, 29.97f},
    };
    std::unique_ptr<CCamPreview> tile;
    OnGui([&] {
        tile = std::make_unique<CCamPreview>("Cam", "0", "/dev/video0", 0);
        // The first mode is the fallback the cases below expect. The second differs from it in
        // both size and rate, so 1920x1080 at 60 can only come from reading the lists.
        tile->SetCapabilities({{800, 600, 24.0f}, {1920, 1080, 60.0f}});
        tile->FillLists();
        tile->CreateTile(MainHandle(), 0, 0);
        tile->SelectDefaults();
    });
    for (const Case& c : cases) {
        OnGui([&] {
            for (auto [list, text] : {std::pair{&tile->ResolutionList(), &c.size}, {&tile->FrameRateList(), &c.rate}}) {
                // The list is reduced to one item, so index 0 is the text under test. For a case
                // without a selection the item is still there but -1 deselects it, which must not
                // be taken for a choice.
                list->SetItemPairs({{text->value_or("unused"), ""}});
                pui::SendMessage(list->Handle(), pui::CB_SETCURSEL, text->has_value() ? 0 : static_cast<pui::WParam>(-1), 0);
            }
            // Size and rate fall back separately: no size with "15.00" gives 800x600 at 15, and
            // "640x480" without a rate gives 640x480 at 24. A size is taken whole or not at all,
            // so "640x" gives 800x600 and not 640x600.
            const WebcamInfo::Capability choice = tile->Choice();
            EXPECT_EQ(choice.width, c.width) << c.what;
            EXPECT_EQ(choice.height, c.height) << c.what;
            EXPECT_FLOAT_EQ(choice.frameRate, c.frameRate) << c.what;
        });
    }
    // A camera without a listed mode and without a selection still gives a usable request.
    OnGui([&] {
        tile = std::make_unique<CCamPreview>("Cam", "1", "/dev/video1", 0);
        // Here the first capability is itself unusable, so falling back to it would pass on the
        // zero size and the NaN rate.
        tile->SetCapabilities({{0, 0, std::numeric_limits<float>::quiet_NaN()}});
        tile->FillLists();
        tile->CreateTile(MainHandle(), 0, 0);
        tile->SelectDefaults();
        const WebcamInfo::Capability choice = tile->Choice();
        // A NaN would fail this too, since any ordered comparison with NaN is false.
        EXPECT_GE(choice.frameRate, 1.0f);
        // The tile owns windows made on the GUI thread, so it is released here and not when the
        // test function ends on its own thread.
        tile.reset();
    });
}

TEST_F(AddCameraDialogTest, TheStripOfATileEndsTheDialogWithThatCameraAndTheTilesChoice) {
    // Cam B lists its largest mode second, so a list index differs from a capability index: entry
    // 0 of the sorted sizes is 1920x1080, while capability 0 is 1280x720.
    cameras_ = {Camera("Cam A", "0"), Camera("Cam B", "1", {{1280, 720, 30}, {1920, 1080, 60}, {640, 480, 30}})};
    CDlgAddCamera& dialog = Open<CDlgAddCamera>();
    OnGui([&] {
        // Nothing here confirms without a tile: an index past the tiles, Enter, OK.
        ui::SendCommand(dialog.Handle(), ui::kCmdAddCameraStrip, 2, pui::kNoWindow);
        pui::SendMessage(dialog.Handle(), pui::WM_KEYDOWN, pui::VK_RETURN, 0);
        ui::SendCommand(dialog.Handle(), 1, 0, pui::kNoWindow);
        ui::SendCommand(dialog.Handle(), ui::kCmdDialogOk, 0, pui::kNoWindow);
    });
    EXPECT_TRUE(Running(dialog));
    OnGui([&] {
        CCamPreview& tile = *dialog.Tiles().at(1);
        // Both picks differ from the defaults, which would be 1280x720 and 30.00 for these modes,
        // so the result shows that the lists were read when the strip was clicked.
        pui::SendMessage(tile.ResolutionList().Handle(), pui::CB_SETCURSEL, 0, 0);  // 1920x1080
        pui::SendMessage(tile.FrameRateList().Handle(), pui::CB_SETCURSEL, 0, 0);   // 60.00
        kvtest::MouseClick(tile.AddButton().Handle(), {10, 10});
    });
    EXPECT_EQ(Result(), ui::kDialogOk);
    WebcamInfo chosen;
    OnGui([&] {
        // GetSelection fills the caller's record and returns a reference to it. The selection has
        // to outlive the tiles, which are already gone when it is read.
        EXPECT_EQ(&dialog.GetSelection(chosen), &chosen);
        EXPECT_TRUE(dialog.Tiles().empty());
    });
    const WebcamInfo& b = cameras_[1];
    EXPECT_EQ(std::tie(chosen.name, chosen.deviceId, chosen.devicePath), std::tie(b.name, b.deviceId, b.devicePath));
    EXPECT_EQ(chosen.capabilities.size(), 3u);
    EXPECT_EQ(std::make_tuple(chosen.width, chosen.height, chosen.frameRate), std::make_tuple(1920, 1080, 60.0f));
    // Cam A's preview has to be stopped as well, though only Cam B was chosen.
    ExpectPreviewsStartedPerTileAndStopped(Records<SourcePreviewDesc>(CMD_START_SOURCE_PREVIEW), cameras_, "added");
}

// Runs the same five cameras through four ways of ending the dialog and compares the stops with
// the starts after each.
TEST_F(AddCameraDialogTest, EveryWayOutStopsEveryPreviewBeforeDoModalReturns) {
    struct Case {
        const char* what;
        std::function<void(CDlgAddCamera&)> act;
        // Close button and Esc give 2 and a tile's strip gives 1. The system close gives 0xF060,
        // the value of SC_CLOSE in the Win32 API, so it can be told from an ordinary cancel.
        int result;
    } const cases[] = {
        {"close button", [](CDlgAddCamera& d) { kvtest::MouseClick(d.CloseButton().Handle(), {4, 4}); }, 2},
        {"Esc", [](CDlgAddCamera& d) { pui::SendMessage(d.Handle(), pui::WM_KEYDOWN, pui::VK_ESCAPE, 0); }, 2},
        {"system close", [](CDlgAddCamera& d) { pui::PostMessage(d.Handle(), pui::WM_SYSCOMMAND, pui::SC_CLOSE, 0); },
         0xF060},
        {"a tile's strip", [](CDlgAddCamera& d) { kvtest::MouseClick(d.Tiles()[4]->AddButton().Handle(), {4, 4}); },
         1},
    };
    // With four tiles to a row, the fifth, index 4, starts the second row; the strip case clicks
    // that one.
    for (int i = 0; i < 5; ++i) cameras_.push_back(Camera("Cam " + std::to_string(i), std::to_string(i)));
    for (const Case& c : cases) {
        core_.ClearCalls();
        CDlgAddCamera& dialog = Open<CDlgAddCamera>();
        OnGui([&] { c.act(dialog); });
        // The result is fetched before the stop records are read, so a preview stopped only after
        // DoModal returned could show up as missing.
        EXPECT_EQ(Result(), c.result) << c.what;
        ExpectPreviewsStartedPerTileAndStopped(Records<SourcePreviewDesc>(CMD_START_SOURCE_PREVIEW), cameras_, c.what);
    }
}

}  // namespace
