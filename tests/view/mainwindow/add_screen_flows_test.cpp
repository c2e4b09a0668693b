// The layer bar's screen, window, image, video and slideshow entries over an offscreen main
// window, with FakeCore as the core, the X server's monitor and window lists replaced and the
// file choosers scripted, at 100 % and 150 %: what is offered, what each picker ending sends, and
// what the media list selects afterwards.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <mutex>

#include "base/protocol/codes.h"
#include "platform/sys/folders.h"
#include "tests/tools/dpi_override.h"
#include "tests/view/mainwindow/running_ui.h"
#include "view/dialogs/capture_picker.h"
#include "view/dialogs/capture_targets.h"
#include "view/drop_down.h"
#include "view/mainwindow/layer_bar.h"

namespace {

namespace pui = platform::ui;
using namespace kestrava;
using kvtest::OnGui;
using platform::x11::MonitorInfo;
using platform::x11::WindowFacts;

// Two monitors; the primary has the higher id, so "primary first" and "map order" differ.
const MonitorInfo kLeft{11, "HDMI-1", {0, 0, 1280, 1024}, false};
// Stands right of kLeft, from x 1280 on. The pickers are expected to show it as "DP-1 1920x1080
// (primary)"; without the primary flag the suffix goes.
const MonitorInfo kMain{22, "DP-1", {1280, 0, 1920, 1080}, true};

// A mapped window with own and shell left at their defaults, which is what the window picker
// offers. Tests change one field to get a window that must be left out.
WindowFacts Window(uint64_t id, const std::string& title) {
    WindowFacts facts;
    facts.id = id;
    facts.title = title;
    facts.mapped = true;
    return facts;
}

// A scene layer that captures the given monitor. The handle ties the two together: Screen(22)
// makes kMain count as captured.
SourceDesc Screen(uint64_t monitor) {
    SourceDesc source;
    source.id = "screen-" + std::to_string(monitor);
    source.kind = kSourceMonitor;
    source.handle = monitor;
    return source;
}

// The parameter is the display scale in percent. The fake core keeps the scene in video_, the
// readers hand out monitors_ and windows_, and an entry is run in two steps, Choose to start it
// and Finished to wait for its end, so that a test can work the picker in between.
class AddScreenFlowsTest : public kvtest::RunningUi, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        core_.OnCommand<std::vector<SourceDesc>>(CMD_LIST_SCENE_SOURCES, [this](auto& list) {
            std::lock_guard<std::mutex> guard(lock_);
            list = video_;
            return 1;
        });
        core_.OnCommand<std::vector<SourceDesc>>(CMD_LIST_SCENE_AUDIO, [](auto&) { return 1; });
        core_.OnCommand<SourceDesc>(CMD_GET_LAYER_VISIBLE, [](SourceDesc& layer) {
            layer.visible = 1;
            return 1;
        });
        // The core adds every source in front with a new id, and refuses a window handle of 0.
        for (uint32_t action : {ACTION_ADD_MONITOR, ACTION_ADD_WINDOW, ACTION_ADD_IMAGES, ACTION_ADD_VIDEO_FILE}) {
            core_.OnAction<SourceDesc>(action, [this, action](SourceDesc& record) {
                if (action == ACTION_ADD_WINDOW && record.handle == 0) return 0;
                std::lock_guard<std::mutex> guard(lock_);
                // Written through the reference, so the caller's record gets the id too. The layer
                // is copied afterwards and therefore carries the same id, which the media list can
                // then select.
                record.id = "new-" + std::to_string(++added_);
                SourceDesc layer = record;
                layer.zOrder = 0;
                for (SourceDesc& older : video_) ++older.zOrder;
                video_.insert(video_.begin(), layer);
                return 1;
            });
        }
        // The readers copy the vectors at each call, so a test changes the offer by assigning to
        // them. They hold this and must be taken out again in TearDown.
        ui::SetMonitorReader([this] { return monitors_; });
        ui::SetWindowReader([this] { return windows_; });
        // Set before the base set-up, so that the main window is built at the tested scale.
        dpi_ = std::make_unique<kvtest::DpiOverride>(GetParam());
        RunningUi::SetUp();
    }
    void TearDown() override {
        // The window goes first, while the scale and the readers it may still use are in place;
        // the readers are cleared before the fixture they point to is destroyed.
        RunningUi::TearDown();
        dpi_.reset();
        ui::SetMonitorReader(nullptr);
        ui::SetWindowReader(nullptr);
    }

    ui::CLayerBar& Bar() { return Main().LayerBar(); }
    void SetScene(std::vector<SourceDesc> video) {
        std::lock_guard<std::mutex> guard(lock_);
        video_ = std::move(video);
    }
    std::string Selected() {
        std::string id;
        OnGui([&] { id = Bar().MediaGroup().List().GetSelectedId(); });
        return id;
    }
    // The logged records in the order they were sent. The cast throws if an action was logged with
    // another record type.
    std::vector<SourceDesc> Sent(uint32_t action) const {
        std::vector<SourceDesc> sent;
        for (const auto& call : core_.Calls())
            if (call.kind == kvtest::FakeCore::Kind::kAction && call.code == action)
                sent.push_back(std::any_cast<SourceDesc>(call.record));
        return sent;
    }
    // Sums the four add actions of these entries, so a zero also rules out that the wrong kind of
    // source was added.
    size_t AddActions() const {
        size_t count = 0;
        for (uint32_t action : {ACTION_ADD_MONITOR, ACTION_ADD_WINDOW, ACTION_ADD_IMAGES, ACTION_ADD_VIDEO_FILE})
            count += Sent(action).size();
        return count;
    }

    // The entry's command runs on the GUI thread; a picker it opens runs its nested loop there
    // while the test goes on.
    std::shared_ptr<std::atomic<bool>> Choose(int command) {
        // Shared with the posted lambda, which may still be running after a failed test has
        // dropped its own copy.
        auto done = std::make_shared<std::atomic<bool>>(false);
        pui::PostToGuiThread([this, command, done] {
            ui::SendCommand(Bar().Handle(), static_cast<uint32_t>(command), 0, pui::kNoWindow);
            *done = true;
        });
        kvtest::FlushGuiQueue();
        return done;
    }
    // False means that the entry is still running after 500 flushes, for instance because a picker
    // nobody answered is open.
    static bool Finished(const std::shared_ptr<std::atomic<bool>>& done) {
        for (int i = 0; i < 500 && !*done; ++i) kvtest::FlushGuiQueue();
        return *done;
    }
    // Polls up to 300 times, since the picker opens while the test goes on. Null if none came up
    // or another dialog is innermost, so callers assert on it first.
    ui::CDlgCapturePicker* Picker() {
        ui::CDlgCapturePicker* picker = nullptr;
        for (int i = 0; i < 300 && !picker; ++i)
            OnGui([&] { picker = dynamic_cast<ui::CDlgCapturePicker*>(ui::CDialog::InnermostModal()); });
        return picker;
    }
    // What the picker's list offers, as (text, value) pairs, and the text it shows.
    static ui::ItemPairs Items(ui::CDlgCapturePicker& picker) {
        ui::ItemPairs items;
        // Reads the control by combo box messages, so callers run this on the GUI thread. Here
        // CB_GETLBTEXT fills a std::string rather than a character buffer.
        const pui::WindowHandle list = picker.FindControl(ui::kPickerList)->Handle();
        const int count = static_cast<int>(pui::SendMessage(list, pui::CB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            std::string text;
            pui::SendMessage(list, pui::CB_GETLBTEXT, static_cast<pui::WParam>(i), reinterpret_cast<pui::LParam>(&text));
            // The item data is a pointer to the value string. It is copied at once, and a null
            // pointer counts as an empty value.
            const auto* value = reinterpret_cast<const std::string*>(
                pui::SendMessage(list, pui::CB_GETITEMDATA, static_cast<pui::WParam>(i), 0));
            items.emplace_back(text, value ? *value : "");
        }
        return items;
    }

    std::mutex lock_;
    std::vector<SourceDesc> video_;
    // The readers use these without lock_, so tests assign them only while no entry is running.
    std::vector<MonitorInfo> monitors_;
    std::vector<WindowFacts> windows_;
    // Gives the ids "new-1", "new-2" and so on. Loops that expect "new-1" in more than one case
    // set it back to 0 together with the scene.
    int added_ = 0;
    std::unique_ptr<kvtest::DpiOverride> dpi_;
};

INSTANTIATE_TEST_SUITE_P(Scales, AddScreenFlowsTest, ::testing::ValuesIn(kvtest::kTestedDpiScales));

TEST_P(AddScreenFlowsTest, MonitorsOnOfferHideTheCapturedOnesByIdAndTheUnreadable) {
    // One flaw apiece: this monitor has a size but no name, the next a name but a width of 0.
    // Either is enough to be left out.
    const MonitorInfo nameless{33, "", {0, 0, 800, 600}, false};
    const MonitorInfo sizeless{44, "VIRTUAL-1", {0, 0, 0, 600}, false};
    MonitorInfo noPrimary = kMain;
    noPrimary.primary = false;
    // offered maps monitor id to shown text and so runs by id, whatever the order in monitors.
    // free is the id GetFreeMonitor should pick, 0 for none: with no primary, 22 read before 11
    // still gives 11.
    struct Case {
        const char* what;
        std::vector<MonitorInfo> monitors;
        std::vector<SourceDesc> scene;
        ui::CaptureEntries offered;
        uint64_t free;
    };
    const std::vector<Case> cases = {
        {"one, free", {kMain}, {}, {{22, "DP-1 1920x1080 (primary)"}}, 22},
        {"one, captured", {kMain}, {Screen(22)}, {}, 0},
        {"two, free: the primary goes first", {kLeft, kMain}, {},
         {{11, "HDMI-1 1280x1024"}, {22, "DP-1 1920x1080 (primary)"}}, 22},
        {"two, primary captured", {kLeft, kMain}, {Screen(22)}, {{11, "HDMI-1 1280x1024"}}, 11},
        {"two, the other captured: the primary stays", {kLeft, kMain}, {Screen(11)},
         {{22, "DP-1 1920x1080 (primary)"}}, 22},
        {"two, both captured", {kLeft, kMain}, {Screen(11), Screen(22)}, {}, 0},
        {"no primary: the first by id", {noPrimary, kLeft}, {}, {{11, "HDMI-1 1280x1024"}, {22, "DP-1 1920x1080"}}, 11},
        {"unreadable ones are not offered", {nameless, sizeless, kMain}, {}, {{22, "DP-1 1920x1080 (primary)"}}, 22},
        {"a window source is no screen", {kMain}, {[] { SourceDesc w = Screen(22); w.kind = kSourceWindow; return w; }()},
         {{22, "DP-1 1920x1080 (primary)"}}, 22},
    };
    for (const Case& c : cases) {
        monitors_ = c.monitors;
        SetScene(c.scene);
        ui::CaptureEntries offered;
        SourceDesc free;
        std::vector<SourceDesc> listed;
        bool screenOff = false;
        // All answers are taken in one go on the GUI thread, from the same monitors and scene, so
        // the functions and the menu can be held against each other.
        OnGui([&] {
            offered = ui::OfferedMonitors();
            free = ui::GetFreeMonitor();
            ui::ListMonitors(listed);
            // The row's disabled state is read only after this update. The row is found by its
            // command, not its place, and if it were missing screenOff would stay false and fail
            // the cases with nothing on offer.
            Bar().UpdateAddMenu();
            for (size_t i = 0; i < Bar().AddMenu().RowCount(); ++i)
                if (Bar().AddMenu().Row(i).CommandId() == ui::kCmdAddScreen) screenOff = Bar().AddMenu().Row(i).IsDisabled();
        });
        EXPECT_EQ(offered, c.offered) << c.what;
        EXPECT_EQ(free.kind, kSourceMonitor) << c.what;
        EXPECT_EQ(free.handle, c.free) << c.what;
        EXPECT_EQ(free.name, c.free ? c.offered.at(c.free) : "") << c.what;
        // Must stop the test on a mismatch, because the loop below steps entry along with listed
        // and would run past the end of a shorter map.
        ASSERT_EQ(listed.size(), c.offered.size()) << c.what;
        auto entry = c.offered.begin();
        for (const SourceDesc& monitor : listed) {
            EXPECT_EQ(monitor.kind, kSourceMonitor) << c.what;
            EXPECT_EQ(monitor.handle, entry->first) << c.what;
            EXPECT_EQ(monitor.name, entry->second) << c.what;
            ++entry;
        }
        EXPECT_EQ(screenOff, c.offered.empty()) << c.what;
    }
}

// One scene and one call log run through the three parts, so the counts add up: the second part
// sends the first record and "new-1", the third the second record and "new-2".
TEST_P(AddScreenFlowsTest, ShareScreenSaysNoneIsLeftAddsTheOnlyOneOrAsksAmongMore) {
    // None left: the box, no picker, nothing added.
    monitors_ = {kMain};
    SetScene({Screen(22)});
    // Counted beforehand, so that only a box shown by this entry passes.
    const size_t boxesBefore = boxes_.Boxes().size();
    ASSERT_TRUE(Finished(Choose(ui::kCmdAddScreen)));
    ASSERT_EQ(boxes_.Boxes().size(), boxesBefore + 1);
    EXPECT_EQ(boxes_.Boxes().back().text, "All available montitors are already added to the scene.");
    EXPECT_EQ(boxes_.Boxes().back().type, pui::MB_ICONINFORMATION);
    EXPECT_EQ(AddActions(), 0u);

    // One left (the primary is captured): added at once with its text, and selected.
    monitors_ = {kLeft, kMain};
    ASSERT_TRUE(Finished(Choose(ui::kCmdAddScreen)));
    ASSERT_EQ(Sent(ACTION_ADD_MONITOR).size(), 1u);
    EXPECT_EQ(Sent(ACTION_ADD_MONITOR)[0].handle, 11u);
    EXPECT_EQ(Sent(ACTION_ADD_MONITOR)[0].name, "HDMI-1 1280x1024");
    EXPECT_EQ(Selected(), "new-1");

    // Two free: the picker lists them by id, chooses none, shows the cue and hides "Last added".
    SetScene({});
    // Not waited for yet: the command returns only when the picker ends, so done stays false while
    // the checks below run inside the picker's loop.
    const auto done = Choose(ui::kCmdAddScreen);
    ui::CDlgCapturePicker* picker = Picker();
    ASSERT_NE(picker, nullptr);
    const int s = GetParam();
    OnGui([&] {
        EXPECT_EQ(picker->Name(), "Add Screen Capture");
        EXPECT_EQ(Items(*picker), (ui::ItemPairs{{"HDMI-1 1280x1024", "11"}, {"DP-1 1920x1080 (primary)", "22"}}));
        const pui::WindowHandle list = picker->FindControl(ui::kPickerList)->Handle();
        EXPECT_EQ(pui::SendMessage(list, pui::CB_GETCURSEL, 0, 0), -1);
        EXPECT_EQ(pui::GetFocus(), list);
        EXPECT_FALSE(pui::IsWindowVisible(picker->FindControl(ui::kPickerHeadline)->Handle()));
        EXPECT_EQ(pui::GetWindowBounds(list)->x, 24 * s / 100);
        // Control 1 is the "Add" button. Its place is given at 100 % and scaled in whole numbers:
        // at 150 % the expected rectangle is 744, 192, 180, 48.
        EXPECT_EQ(pui::GetWindowBounds(picker->FindControl(1)->Handle()),
                  (pui::Rect{496 * s / 100, 128 * s / 100, 120 * s / 100, 32 * s / 100}));
        EXPECT_EQ(picker->FindControl(1)->Text(), "Add");
        EXPECT_FALSE(MainEnabled());
        // The list is set by an item's value, the monitor id as text, not by the text it shows.
        // Command 1 then ends the picker as a press on "Add" would.
        picker->FindControl(ui::kPickerList)->SetText("22");
        ui::SendCommand(picker->Handle(), 1, 0, pui::kNoWindow);
    });
    ASSERT_TRUE(Finished(done));
    ASSERT_EQ(Sent(ACTION_ADD_MONITOR).size(), 2u);
    EXPECT_EQ(Sent(ACTION_ADD_MONITOR)[1].kind, kSourceMonitor);
    EXPECT_EQ(Sent(ACTION_ADD_MONITOR)[1].handle, 22u);
    EXPECT_EQ(Sent(ACTION_ADD_MONITOR)[1].name, "DP-1 1920x1080 (primary)");
    EXPECT_EQ(Selected(), "new-2");
    EXPECT_TRUE(MainEnabled());
}

TEST_P(AddScreenFlowsTest, EveryWayOutOfTheScreenPickerAddsNothingButAChosenMonitor) {
    monitors_ = {kLeft, kMain};
    // choose says whether a monitor is picked before end is run, and added how many records must
    // then be sent. Ways out that must add nothing are tried with a monitor picked, so the choice
    // alone cannot be what sends it.
    struct Way {
        const char* what;
        bool choose;
        std::function<void(ui::CDlgCapturePicker&)> end;
        size_t added;
    };
    const auto command = [](int id) { return [id](ui::CDlgCapturePicker& p) { ui::SendCommand(p.Handle(), id, 0, 0); }; };
    const auto key = [](uint32_t k) { return [k](ui::CDlgCapturePicker& p) { pui::SendMessage(p.Handle(), pui::WM_KEYDOWN, k, 0); }; };
    // Enter has to stay last. It puts monitor 11 into the scene, which is not reset here; only 22
    // would then be free, and the entry would add it at once without opening a picker.
    const std::vector<Way> ways = {
        {"Add with nothing chosen", false, command(1), 0},
        {"Cancel", true, command(2), 0},
        {"the close button", true, command(ui::kCmdDialogClose), 0},
        {"Esc", true, key(pui::VK_ESCAPE), 0},
        {"Enter", true, key(pui::VK_RETURN), 1},
    };
    for (const Way& way : ways) {
        core_.ClearCalls();
        const auto done = Choose(ui::kCmdAddScreen);
        ui::CDlgCapturePicker* picker = Picker();
        ASSERT_NE(picker, nullptr) << way.what;
        OnGui([&] {
            if (way.choose) picker->FindControl(ui::kPickerList)->SetText("11");
            way.end(*picker);
        });
        ASSERT_TRUE(Finished(done)) << way.what;
        EXPECT_EQ(Sent(ACTION_ADD_MONITOR).size(), way.added) << way.what;
        EXPECT_TRUE(MainEnabled()) << way.what;
        EXPECT_EQ(ui::CDialog::InnermostModal(), nullptr) << way.what;
    }
}

// Unlike the screen picker, "Add" here sends a record even when nothing valid is chosen. It
// carries handle 0 and no name, and the fake core refuses it.
TEST_P(AddScreenFlowsTest, WindowPickerListsOthersWindowsAndAValueNamingNoneSendsHandleZero) {
    // This window and the next three each miss the list for a single reason: no title, the
    // program's own, part of the shell, not mapped.
    WindowFacts untitled = Window(0x500001, "");
    WindowFacts own = Window(0x600001, "Kestrava");
    own.own = true;
    WindowFacts dock = Window(0x700001, "Panel");
    dock.shell = true;
    WindowFacts hidden = Window(0x800001, "Hidden");
    hidden.mapped = false;
    // Terminal comes before Editor here, but the picker must list by id: 0x400001 is 4194305 and
    // goes ahead of 4194306.
    windows_ = {Window(0x400002, "Terminal"), untitled, own, dock, hidden, Window(0x400001, "Editor")};

    // Each value is put in the list as a stale entry would be, then "Add" is pressed.
    struct Case {
        std::string value;
        uint64_t handle;
        std::string name;
    };
    // Only a plain decimal number naming an offered window counts: a trailing letter, a sign or a
    // leading space spoils it. 18446744073709551616 is 2^64, one more than a 64-bit id can hold,
    // and 8388609 is 0x800001, the unmapped window.
    const std::vector<Case> cases = {
        {"4194305", 0x400001, "Editor"}, {"", 0, ""},      {"abc", 0, ""},     {"4194305x", 0, ""},
        {"-4194305", 0, ""},             {" 4194305", 0, ""}, {"99", 0, ""},
        {"18446744073709551616", 0, ""}, {"8388609", 0, ""},  // too big; a window not on offer
    };
    for (const Case& c : cases) {
        core_.ClearCalls();
        const auto done = Choose(ui::kCmdAddWindow);
        ui::CDlgCapturePicker* picker = Picker();
        ASSERT_NE(picker, nullptr) << c.value;
        OnGui([&] {
            EXPECT_EQ(picker->Name(), "Add Window Capture");
            const ui::ItemPairs offered{{"Editor", "4194305"}, {"Terminal", "4194306"}};
            EXPECT_EQ(Items(*picker), offered);
            // The empty value leaves the list untouched, which tests "Add" with nothing chosen. In
            // the first case the extra item repeats Editor's value under the text "stale", and the
            // name sent must still be "Editor".
            if (!c.value.empty()) {
                ui::ItemPairs items = offered;
                items.emplace_back("stale", c.value);
                picker->FindControl(ui::kPickerList)->SetItemPairs(items);
                picker->FindControl(ui::kPickerList)->SetText(c.value);
            }
            ui::SendCommand(picker->Handle(), 1, 0, pui::kNoWindow);
        });
        ASSERT_TRUE(Finished(done)) << c.value;
        // The picker ended with 1 in every case: the flow sent its result.
        const auto sent = Sent(ACTION_ADD_WINDOW);
        ASSERT_EQ(sent.size(), 1u) << c.value;
        EXPECT_EQ(sent[0].kind, kSourceWindow) << c.value;
        EXPECT_EQ(sent[0].handle, c.handle) << c.value;
        EXPECT_EQ(sent[0].name, c.name) << c.value;
        // A refused record gets no id and no layer, so nothing may be selected.
        EXPECT_EQ(Selected(), c.handle ? "new-1" : "") << c.value;
        // Empties the scene and restarts the ids, so an added window does not carry over into the
        // next case.
        SetScene({});
        added_ = 0;
    }
}

TEST_P(AddScreenFlowsTest, FileEntriesSendTheChosenFilesAndACancelSendsNothing) {
    const std::vector<pui::FileFilter> images{{"Image files", "*.jpg;*.png;*.tiff;*.gif;*.webp"}, {"All Files", "*.*"}};
    const std::vector<pui::FileFilter> videos{{"Video files", "*.mov;*.avi;*.mp4;*.mkv;*.webm"}, {"All Files", "*.*"}};
    const std::vector<pui::FileFilter> slides{{"Image files", "*.jpg;*.png;*.tiff"}, {"All Files", "*.*"}};
    struct Case {
        const char* what;
        int command;
        std::vector<std::string> chosen;  // empty: cancelled
        std::string title;
        std::vector<pui::FileFilter> filters;
        std::string folder;  // where the chooser opens
        bool many;
        uint32_t action;  // 0: nothing sent
        SourceDesc expected;
    };
    // Builds the expected record without an id; fields not passed in keep their defaults.
    const auto record = [](int kind, const std::string& name, const std::string& path, SourceProperties properties = {}) {
        SourceDesc r;
        r.kind = kind, r.name = name, r.path = path, r.properties = std::move(properties);
        return r;
    };
    const std::string pictures = "/home/ana/Pictures/";
    // The user's own folders, whatever folder the program was started in.
    const std::string ownPictures = platform::sys::PicturesFolder().string();
    const std::string ownVideos = platform::sys::VideosFolder().string();
    // The cases expect the choosers to open in these folders, so they are created first; for a
    // folder that exists the call does nothing.
    std::filesystem::create_directories(ownPictures);
    std::filesystem::create_directories(ownVideos);
    // A single file is named by the last part of its path, with spaces and capitals kept:
    // "/srv/clips/intro take 2.MKV" gives "intro take 2.MKV". A slideshow has a fixed name, takes
    // the first chosen file as its path, and lists all files in the order chosen, even when there
    // is just one.
    const std::vector<Case> cases = {
        {"image", ui::kCmdAddImage, {pictures + "sunset.webp"}, "Select an image file", images, ownPictures, false, ACTION_ADD_IMAGES,
         record(kSourceImages, "sunset.webp", pictures + "sunset.webp")},
        {"image cancelled", ui::kCmdAddImage, {}, "Select an image file", images, ownPictures, false, 0, {}},
        {"video", ui::kCmdAddVideo, {"/srv/clips/intro take 2.MKV"}, "Select a video file", videos, ownVideos, false,
         ACTION_ADD_VIDEO_FILE, record(kSourceNone, "intro take 2.MKV", "/srv/clips/intro take 2.MKV")},
        {"video cancelled", ui::kCmdAddVideo, {}, "Select a video file", videos, ownVideos, false, 0, {}},
        {"slideshow of one", ui::kCmdAddSlideshow, {pictures + "a.png"}, "Select an image file", slides, ownPictures, true,
         ACTION_ADD_IMAGES,
         record(kSourceImages, "Slideshow", pictures + "a.png", {{"images", {pictures + "a.png"}}, {"interval", {"4000"}}})},
        {"slideshow of three, in the chosen order", ui::kCmdAddSlideshow,
         {pictures + "c.jpg", pictures + "a.png", pictures + "b.tiff"}, "Select an image file", slides, ownPictures, true,
         ACTION_ADD_IMAGES,
         record(kSourceImages, "Slideshow", pictures + "c.jpg",
                {{"images", {pictures + "c.jpg", pictures + "a.png", pictures + "b.tiff"}}, {"interval", {"4000"}}})},
        {"slideshow cancelled", ui::kCmdAddSlideshow, {}, "Select an image file", slides, ownPictures, true, 0, {}},
    };
    for (const Case& c : cases) {
        core_.ClearCalls();
        SetScene({});
        added_ = 0;
        // The chooser log is not cleared between cases, so the new request is recognised by the
        // count going up by one.
        const size_t asked = choosers_.Requests().size();
        const std::string selectedBefore = Selected();
        // Queued before the entry runs, because the scripted chooser answers while the command is
        // still being handled. An empty list stands for a cancel.
        choosers_.QueueFiles(c.chosen);
        ASSERT_TRUE(Finished(Choose(c.command))) << c.what;
        const auto requests = choosers_.Requests();
        ASSERT_EQ(requests.size(), asked + 1) << c.what;
        const pui::FileChooserRequest& request = requests.back().file;
        EXPECT_EQ(request.title, c.title) << c.what;
        EXPECT_EQ(request.filters, c.filters) << c.what;
        EXPECT_EQ(request.initialFolder, c.folder) << c.what;
        EXPECT_EQ(request.many, c.many) << c.what;
        // The owner must be the main window, although the command went to the layer bar.
        EXPECT_EQ(request.owner, MainHandle()) << c.what;
        if (!c.action) {
            EXPECT_EQ(AddActions(), 0u) << c.what;
            EXPECT_EQ(Selected(), selectedBefore) << c.what;  // the list stays as it was
            continue;
        }
        const auto sent = Sent(c.action);
        ASSERT_EQ(sent.size(), 1u) << c.what;
        // The flow leaves naming the source to the core: the logged record has no id, while the
        // list below selects the "new-1" that the handler gave out.
        EXPECT_EQ(sent[0].id, "") << c.what;
        EXPECT_EQ(sent[0].kind, c.expected.kind) << c.what;
        EXPECT_EQ(sent[0].name, c.expected.name) << c.what;
        EXPECT_EQ(sent[0].path, c.expected.path) << c.what;
        EXPECT_EQ(sent[0].properties, c.expected.properties) << c.what;
        EXPECT_EQ(Selected(), "new-1") << c.what;
    }
}

}  // namespace
