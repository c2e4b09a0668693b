// The layer bar in the application's main window with FakeCore as the core: rebuilds that reuse
// rows by position, the selection rule, picking a layer on the preview, the add-source menu's
// enabling and plug-in rows, the flows without a dialog, the roll animation and the splitter.
#include "view/mainwindow/layer_bar.h"

#include <gtest/gtest.h>

#include <mutex>
#include <optional>

#include "base/fit_inside.h"
#include "base/protocol/codes.h"
#include "base/protocol/private_messages.h"
#include "tests/tools/dpi_override.h"
#include "tests/tools/screenshot.h"
#include "tests/view/mainwindow/running_ui.h"
#include "view/dialogs/capture_targets.h"
#include "view/theme.h"

namespace {

namespace pui = platform::ui;
using namespace kestrava;
using kvtest::OnGui;

// Builds a video layer as the core would list it. The window title check relies on the name being
// "Layer " plus the id. The handle is not set; a test that needs a captured monitor sets it
// itself.
SourceDesc Layer(const std::string& id, int position, int number, ui::Bounds rect = {0, 0, 100, 100},
                 bool visible = true, int kind = kSourceImages) {
    SourceDesc layer;
    layer.id = id;
    layer.name = "Layer " + id;
    layer.zOrder = position;
    layer.sourceNumber = number;
    layer.kind = kind;
    layer.x = rect.x, layer.y = rect.y, layer.width = rect.width, layer.height = rect.height;
    layer.visible = visible;
    return layer;
}

// Uses the track for both the position and the source number. The path is what tells one input
// from another when the add menu looks for unused ones.
SourceDesc Audio(const std::string& id, int track, int kind = kSourceMicrophone, const std::string& path = "") {
    SourceDesc source = Layer(id, track, track, {}, true, kind);
    source.path = path;
    return source;
}

// The id is compared with the handle of a monitor layer to see whether that screen is already
// captured.
platform::x11::MonitorInfo Monitor(uint64_t id) { return {id, "Monitor", {0, 0, 1920, 1080}, false}; }

// The vectors below are the whole scene. A test changes them and then asks the UI to rebuild; the
// handlers answer from them, and add actions write into them, so the next rebuild sees the new
// source.
class LayerBarTest : public kvtest::RunningUi {
protected:
    // The handlers are registered before the base class starts the UI, because the window already
    // asks for its lists while it starts. The monitor reader comes after the start.
    void SetUp() override {
        core_.OnCommand<std::vector<SourceDesc>>(CMD_LIST_SCENE_SOURCES, [this](auto& list) {
            // The test changes the lists through setters that take the same lock, so a handler
            // never copies a list that is half replaced.
            std::lock_guard<std::mutex> guard(lock_);
            list = video_;
            return 1;
        });
        core_.OnCommand<std::vector<SourceDesc>>(CMD_LIST_SCENE_AUDIO, [this](auto& list) {
            std::lock_guard<std::mutex> guard(lock_);
            list = audio_;
            return 1;
        });
        core_.OnCommand<std::vector<SourceDesc>>(CMD_ENUM_AUDIO_INPUTS, [this](auto& list) {
            std::lock_guard<std::mutex> guard(lock_);
            list = inputs_;
            return 1;
        });
        core_.OnCommand<std::vector<PluginSourceEntry>>(CMD_ENUM_PLUGIN_SOURCES, [this](auto& list) {
            list = plugins_;
            return 1;
        });
        core_.OnCommand<SourceDesc>(CMD_GET_LAYER_VISIBLE, [this](SourceDesc& layer) {
            std::lock_guard<std::mutex> guard(lock_);
            // An id that is not in the scene leaves the record's flag as it came.
            for (const SourceDesc& known : video_)
                if (known.id == layer.id) layer.visible = known.visible;
            return 1;
        });
        core_.OnCommand<SizeI>(CMD_GET_CANVAS_SIZE, [this](SizeI& size) {
            size = canvas_;
            return 1;
        });
        // The core gives every added source an id and puts a video layer in front.
        auto add = [this](SourceDesc& record, bool video) {
            std::lock_guard<std::mutex> guard(lock_);
            // A refusal comes before any change: no id is given, no counter moves and no list
            // grows, and the caller gets 0.
            if (refuse_) return 0;
            // Ids count up over video and audio together, so the first source a test adds is
            // "new-1".
            record.id = "new-" + std::to_string(++added_);
            if (!video) {
                // Only the id and the kind are kept for an audio source; its name comes from the
                // helper and its path stays empty.
                audio_.push_back(Audio(record.id, int(audio_.size()), record.kind));
                return 1;
            }
            // Every layer moves back by one before the new one takes position 0, so the positions
            // stay without gaps or doubles.
            for (SourceDesc& layer : video_) ++layer.zOrder;
            SourceDesc layer = record;
            layer.zOrder = 0;
            // Numbers from 101 up keep added layers apart from the small numbers the tests give
            // their own.
            layer.sourceNumber = 100 + added_;
            video_.insert(video_.begin(), layer);
            return 1;
        };
        core_.OnAction<SourceDesc>(ACTION_ADD_TEXT, [add](SourceDesc& r) {
            // The kind is set on a copy, so the caller's record gets back nothing but the id. The
            // id is read after the call to add; on a refusal it is still the one that came in.
            SourceDesc text = r;  // the core knows the kind by the action
            text.kind = kSourceText;
            const int64_t added = add(text, true);
            r.id = text.id;
            return added;
        });
        core_.OnAction<SourceDesc>(ACTION_ADD_PLUGIN_SOURCE, [add](SourceDesc& r) { return add(r, true); });
        core_.OnAction<SourceDesc>(ACTION_ADD_MONITOR, [add](SourceDesc& r) { return add(r, true); });
        core_.OnAction<SourceDesc>(ACTION_ADD_AUDIO_INPUT, [add](SourceDesc& r) { return add(r, false); });
        RunningUi::SetUp();
        OnGui([&] { ui::SetMonitorReader([this] { return monitors_; }); });
    }
    void TearDown() override {
        RunningUi::TearDown();
        // The reader holds a pointer to this fixture and must not outlive it. It is removed after
        // the UI has stopped, when nothing reads monitors any more.
        ui::SetMonitorReader(nullptr);
    }
    ui::CLayerBar& Bar() { return Main().LayerBar(); }
    ui::CLayerList& Media() { return Bar().MediaGroup().List(); }
    void SetVideo(std::vector<SourceDesc> layers) {
        std::lock_guard<std::mutex> guard(lock_);
        video_ = std::move(layers);
    }
    void SetAudio(std::vector<SourceDesc> sources) {
        std::lock_guard<std::mutex> guard(lock_);
        audio_ = std::move(sources);
    }
    void Rebuild() { OnGui([&] { Media().Rebuild(); }); }
    // The pointers belong to the list. A rebuild may delete a row, so older pointers serve for
    // comparing identity and may be followed only for rows that are still listed.
    std::vector<ui::CLayerListItem*> Rows() {
        std::vector<ui::CLayerListItem*> rows;
        OnGui([&] {
            for (const auto& row : Media().Rows()) rows.push_back(row.get());
        });
        return rows;
    }
    std::string Selected() {
        std::string id;
        OnGui([&] { id = Media().GetSelectedId(); });
        return id;
    }
    // Sends the command a row sends when it is clicked. A null row gives handle 0, which the list
    // takes as "deselect all".
    void Click(ui::CLayerListItem* row) {
        OnGui([&] { ui::SendCommand(Media().Handle(), ui::kCmdLayerRowClick, 0, row ? row->Handle() : 0); });
    }
    // Finds the row by its command, as positions shift with plug-ins. A command without a row
    // counts as not disabled.
    bool Disabled(int command) {
        bool disabled = false;
        OnGui([&] {
            for (size_t i = 0; i < Bar().AddMenu().RowCount(); ++i)
                if (Bar().AddMenu().Row(i).CommandId() == command) disabled = Bar().AddMenu().Row(i).IsDisabled();
        });
        return disabled;
    }
    // The record of the last add action with the code, as it was sent.
    SourceDesc LastSent(uint32_t code) {
        SourceDesc sent;
        // The loop runs on to the end, so the last match wins. Without a match the record is a
        // default one, which is why tests count the calls first.
        for (const auto& call : core_.Calls())
            if (call.code == code && call.kind == kvtest::FakeCore::Kind::kAction) sent = std::any_cast<SourceDesc>(call.record);
        return sent;
    }
    // Commands and actions are counted apart: the kind must match as well as the code.
    size_t CountCalls(uint32_t code, kvtest::FakeCore::Kind kind = kvtest::FakeCore::Kind::kAction) {
        size_t count = 0;
        for (const auto& call : core_.Calls()) count += call.code == code && call.kind == kind;
        return count;
    }

    std::mutex lock_;
    std::vector<SourceDesc> video_;
    std::vector<SourceDesc> audio_;
    std::vector<SourceDesc> inputs_;
    std::vector<platform::x11::MonitorInfo> monitors_;
    std::vector<PluginSourceEntry> plugins_;
    // Text placement is worked out from this size; a test may change it between two calls.
    SizeI canvas_{1920, 1080};
    int added_ = 0;
    // When set, every add action is refused.
    bool refuse_ = false;
};

// Compares row objects by address. Going from a, b, c to a, c deletes the middle row and keeps the
// third object, now at index 1. A mere reorder keeps both objects in place and swaps only their
// records.
TEST_F(LayerBarTest, RebuildsReuseRowsByPositionAndRefreshChangedRecords) {
    SetVideo({Layer("a", 0, 1), Layer("b", 1, 2), Layer("c", 2, 3)});
    Rebuild();
    const auto first = Rows();
    // The fixed indices below need all three rows, so the test stops here otherwise.
    ASSERT_EQ(first.size(), 3u);

    // "b" goes: its row is deleted, "c" keeps its object, moves up and takes its new record.
    SetVideo({Layer("a", 0, 1), Layer("c", 1, 3)});
    Rebuild();
    auto rows = Rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], first[0]);
    EXPECT_EQ(rows[1], first[2]);
    ui::Bounds placed;
    OnGui([&] { placed = rows[1]->GetBoundsInParent(); });
    EXPECT_EQ(rows[1]->Record().zOrder, 1);
    EXPECT_EQ(placed.y, 48);  // (40 + 8) x position 1 at 100 %

    // Reordered: the rows stay, each gets the record now at its position.
    SetVideo({Layer("c", 0, 3), Layer("a", 1, 1)});
    Rebuild();
    rows = Rows();
    EXPECT_EQ(rows, (std::vector<ui::CLayerListItem*>{first[0], first[2]}));
    EXPECT_EQ(rows[0]->Record().id, "c");
    EXPECT_EQ(rows[1]->Record().id, "a");
    std::string title;
    // Reads the text from the window itself: a row that took the new record but kept its old title
    // would pass the two checks above.
    OnGui([&] { title = pui::GetWindowText(rows[0]->Handle()); });
    EXPECT_EQ(title, "Layer c");

    // No layers: the list hides, the group's hint shows and the preview shows the empty scene.
    SetVideo({});
    Rebuild();
    // Both flags start at the opposite of what is expected, so they pass only if the values were
    // really read.
    bool listShown = true;
    bool empty = false;
    OnGui([&] {
        listShown = pui::IsWindowVisible(Media().Handle());
        empty = Main().CanvasPanel().Preview().IsEmptyScene();
    });
    EXPECT_FALSE(listShown);
    EXPECT_TRUE(empty);
    EXPECT_TRUE(Rows().empty());
}

// The list remembers the row that was clicked last. A second click on it clears the selection,
// while a click on another visible row moves the selection there.
TEST_F(LayerBarTest, ClicksSelectOnlyVisibleLayersAndAClickOnTheRememberedRowDeselects) {
    SetVideo({Layer("a", 0, 1), Layer("b", 1, 2), Layer("hidden", 2, 3, {}, false)});
    Rebuild();
    const auto rows = Rows();
    Click(rows[1]);
    EXPECT_EQ(Selected(), "b");
    Click(rows[1]);  // the remembered row
    EXPECT_EQ(Selected(), "");
    Click(rows[0]);
    Click(rows[2]);  // a hidden layer deselects everything
    EXPECT_EQ(Selected(), "");

    // SelectById does not remember: one click on that row keeps it selected.
    OnGui([&] { Media().SelectById("a"); });
    Click(rows[0]);
    EXPECT_EQ(Selected(), "a");
    // A rebuild keeps the selection by id; ids match exactly.
    Rebuild();
    EXPECT_EQ(Selected(), "a");
    OnGui([&] { Media().SelectById("A"); });
    EXPECT_EQ(Selected(), "");
    Click(rows[0]);
    Click(nullptr);  // a row's deselect-all click
    EXPECT_EQ(Selected(), "");
}

// The search goes from the front and skips hidden layers. Right and bottom edges do not belong to
// a layer: "front" spans 50 to 149, so (150, 150) falls through to "back". At (450, 450) there is
// only the hidden layer, so nothing is found.
TEST_F(LayerBarTest, PreviewClickSelectsTheFrontMostVisibleLayerUnderThePoint) {
    SetVideo({Layer("hidden-front", 0, 1, {0, 0, 500, 500}, false), Layer("front", 1, 2, {50, 50, 100, 100}),
               Layer("back", 2, 3, {0, 0, 400, 400})});
    Rebuild();
    struct Case {
        int x, y;
        std::string selected;
    } cases[] = {{60, 60, "front"}, {149, 149, "front"}, {150, 150, "back"}, {10, 10, "back"}, {450, 450, ""}};
    for (const Case& c : cases) {
        // Each case starts with a selection, so an empty result proves that a miss clears it.
        OnGui([&] { Media().SelectById("front"); });
        ui::CLayerListItem* found = nullptr;
        OnGui([&] { found = Bar().MediaGroup().SelectLayerAt(c.x, c.y); });
        EXPECT_EQ(Selected(), c.selected) << c.x << "," << c.y;
        // A miss returns null as well as clearing the selection.
        EXPECT_EQ(found ? found->Record().id : "", c.selected);
    }
    // The main window does the same for the preview's click, negative points included.
    OnGui([&] { pui::SendMessage(MainHandle(), ui::WM_PREVIEW_CLICK, 0, pui::MakeLParam(60, 60)); });
    EXPECT_EQ(Selected(), "front");
    // A right click follows the same rule. The point at -5 lies left of every layer, so the
    // selection is cleared.
    OnGui([&] { pui::SendMessage(MainHandle(), ui::WM_PREVIEW_RIGHT_CLICK, 0, pui::MakeLParam(-5, 10)); });
    EXPECT_EQ(Selected(), "");
}

// Each entry is off when it has nothing left to add: no monitor without a layer, no input whose
// path is not yet in the scene, or system audio already present.
TEST_F(LayerBarTest, AddMenuEnablesScreenMicrophoneAndSystemAudioFromTheScene) {
    struct Case {
        const char* what;
        std::vector<platform::x11::MonitorInfo> monitors;
        std::vector<SourceDesc> video, audio, inputs;
        bool screenOff, microphoneOff, systemAudioOff;
    };
    // With monitors 7 and 8 and a layer on 7, one screen is free and the entry stays on. With
    // inputs mic1 and mic2 and mic1 in use, mic2 is left. With no inputs at all the microphone
    // entry is off.
    const std::vector<Case> cases = {
        {"one free monitor", {Monitor(7)}, {}, {}, {Audio("m", 0, 12, "mic1")}, false, false, false},
        {"one captured monitor", {Monitor(7)}, {Layer("s", 0, 1, {}, true, kSourceMonitor)}, {}, {}, true, true, false},
        {"two, one captured", {Monitor(7), Monitor(8)}, {Layer("s", 0, 1, {}, true, kSourceMonitor)}, {}, {},
         false, true, false},
        {"no monitor at all", {}, {}, {}, {}, true, true, false},
        {"every input used, system audio present", {Monitor(8)}, {},
         {Audio("x", 0, kSourceMicrophone, "mic1"), Audio("y", 1, kSourceSystemAudio)},
         {Audio("m", 0, 12, "mic1")}, false, true, true},
        {"one of two inputs used", {Monitor(8)}, {}, {Audio("x", 0, kSourceMicrophone, "mic1")},
         {Audio("m", 0, 12, "mic1"), Audio("n", 1, 12, "mic2")}, false, false, false},
    };
    for (const Case& c : cases) {
        SourceDesc captured = c.video.empty() ? SourceDesc{} : c.video[0];
        // The layer gets the handle 7, which equals the id of the first monitor; that match is
        // what marks the screen as captured.
        if (!c.video.empty()) captured.handle = 7;
        SetVideo(c.video.empty() ? std::vector<SourceDesc>{} : std::vector<SourceDesc>{captured});
        SetAudio(c.audio);
        {
            std::lock_guard<std::mutex> guard(lock_);
            inputs_ = c.inputs;
        }
        monitors_ = c.monitors;
        // The menu is brought up to date only on this call, so lists and monitors must be in place
        // before it.
        OnGui([&] { Bar().UpdateAddMenu(); });
        EXPECT_EQ(Disabled(ui::kCmdAddScreen), c.screenOff) << c.what;
        EXPECT_EQ(Disabled(ui::kCmdAddMicrophone), c.microphoneOff) << c.what;
        EXPECT_EQ(Disabled(ui::kCmdAddSystemAudio), c.systemAudioOff) << c.what;
        // Playlist is off and Text is on in every case: neither depends on the scene.
        EXPECT_TRUE(Disabled(ui::kCmdAddPlaylist)) << c.what;
        EXPECT_FALSE(Disabled(ui::kCmdAddText)) << c.what;
    }
    // Without plug-ins the menu ends with "Text": no PLUGINS section.
    size_t rows = 0;
    std::string last;
    OnGui([&] {
        rows = Bar().AddMenu().RowCount();
        last = Bar().AddMenu().Row(rows - 1).Text();
    });
    // Separators and headers count as rows too. The plug-in test relies on this number: its
    // section starts at index 15.
    EXPECT_EQ(rows, 15u);
    EXPECT_EQ(last, "Text");
}

// With one free monitor there is nothing to choose, so it is added without a dialog and selected.
// The stored layer is a copy of the sent record, and that is how the second command finds the
// screen taken and shows a message in place of a second add.
TEST_F(LayerBarTest, ScreenCommandAddsTheOneFreeMonitorOrSaysNoneIsLeft) {
    monitors_ = {Monitor(7)};
    const size_t boxesBefore = boxes_.Boxes().size();  // the start may have warned about the screen
    OnGui([&] { ui::SendCommand(Bar().Handle(), ui::kCmdAddScreen, 0, 0); });
    ASSERT_EQ(CountCalls(ACTION_ADD_MONITOR), 1u);
    EXPECT_EQ(Selected(), "new-1");
    EXPECT_EQ(boxes_.Boxes().size(), boxesBefore);

    OnGui([&] { ui::SendCommand(Bar().Handle(), ui::kCmdAddScreen, 0, 0); });  // now captured
    EXPECT_EQ(CountCalls(ACTION_ADD_MONITOR), 1u);
    ASSERT_EQ(boxes_.Boxes().size(), boxesBefore + 1);
    EXPECT_EQ(boxes_.Boxes().back().text, "All available montitors are already added to the scene.");
    EXPECT_EQ(boxes_.Boxes().back().caption, "Kestrava");
}

// The text sits 16 pixels from the left and from the bottom. On a canvas only 20 high the sum 20 -
// 16 - height is negative, since the height is over 10, and y becomes 0.
TEST_F(LayerBarTest, TextLayerIsPlacedAboveTheCanvasBottomAndClampedAtTheTop) {
    OnGui([&] { ui::SendCommand(Bar().Handle(), ui::kCmdAddText, 0, 0); });
    ASSERT_EQ(CountCalls(ACTION_ADD_TEXT), 1u);
    SourceDesc sent = LastSent(ACTION_ADD_TEXT);
    EXPECT_EQ(sent.name, "Click here");
    EXPECT_EQ(sent.text, "Click here to edit text");
    EXPECT_EQ(sent.format.face, "Segoe UI");
    EXPECT_EQ(sent.x, 16);
    // The size is measured from the text, so it depends on the fonts present. Only lower bounds
    // are checked, and y is compared with the height that was sent.
    EXPECT_GT(sent.width, 100);
    EXPECT_GT(sent.height, 10);
    EXPECT_EQ(sent.y, 1080 - 16 - sent.height);
    // The new row shows, unselected.
    ASSERT_EQ(Rows().size(), 1u);
    EXPECT_EQ(Rows()[0]->Record().name, "Click here");
    // Unlike an added screen, a new text layer is not selected.
    EXPECT_EQ(Selected(), "");

    canvas_ = {1920, 20};
    OnGui([&] { Bar().AddText(); });
    EXPECT_EQ(LastSent(ACTION_ADD_TEXT).y, 0);
}

// Goes the user's way, with mouse clicks on the button and the menu row, where the other tests
// send the command directly.
TEST_F(LayerBarTest, TextChosenFromTheAddMenuBecomesARowAndTheSceneIsNotEmpty) {
    SetVideo({});
    Rebuild();
    ui::CContextMenu& menu = Bar().AddMenu();
    OnGui([&] { kvtest::MouseClick(Bar().MediaGroup().AddButton()->Handle(), {5, 5}); });
    // The queue is emptied so that the menu is up before its rows are used.
    kvtest::FlushGuiQueue();
    // The row is searched by its text and the search has no bound, so the menu must contain
    // "Text".
    size_t textRow = 0;
    bool open = false;
    OnGui([&] {
        open = pui::IsWindowVisible(menu.Handle());
        while (menu.Row(textRow).Text() != "Text") ++textRow;
        kvtest::MouseMove(menu.Row(textRow).Handle(), {5, 5});
        kvtest::MouseClick(menu.Row(textRow).Handle(), {5, 5});
    });
    // The click's effects may still be waiting in the queue; without this the counts below could
    // be read too early.
    kvtest::FlushGuiQueue();
    EXPECT_TRUE(open);
    EXPECT_EQ(CountCalls(ACTION_ADD_TEXT), 1u);
    ASSERT_EQ(Rows().size(), 1u);
    bool listShown = false;
    // Starts at the opposite of the expected value, like listShown above.
    bool empty = true;
    OnGui([&] {
        listShown = pui::IsWindowVisible(Media().Handle());
        empty = Main().CanvasPanel().Preview().IsEmptyScene();
    });
    EXPECT_TRUE(listShown);
    EXPECT_FALSE(empty);
    const QImage picture = kvtest::GrabWindow(Bar().Handle());
    // The picture is kept for people to look at. The test itself only asks that one could be
    // taken.
    kvtest::KeepPng(picture, "layer_bar_text_row");
    EXPECT_FALSE(picture.isNull());
}

// System audio uses the same action as a microphone, and the kind in the record tells them apart.
// It goes into the audio list and leaves the layer selection alone.
TEST_F(LayerBarTest, SystemAudioAndRefusedActionsAddNoSelection) {
    OnGui([&] { ui::SendCommand(Bar().Handle(), ui::kCmdAddSystemAudio, 0, 0); });
    ASSERT_EQ(CountCalls(ACTION_ADD_AUDIO_INPUT), 1u);
    const SourceDesc sent = LastSent(ACTION_ADD_AUDIO_INPUT);
    EXPECT_EQ(sent.kind, kSourceSystemAudio);
    EXPECT_EQ(sent.name, "System Audio");
    size_t audioRows = 0;
    OnGui([&] { audioRows = Bar().AudioGroup().List().Rows().size(); });
    EXPECT_EQ(audioRows, 1u);

    refuse_ = true;
    // A free monitor is needed so that the command has something to add; otherwise it would end in
    // the message that none is left.
    monitors_ = {Monitor(9)};
    OnGui([&] { ui::SendCommand(Bar().Handle(), ui::kCmdAddScreen, 0, 0); });
    EXPECT_EQ(Selected(), "");
    EXPECT_TRUE(Rows().empty());
}

class LayerBarWithPlugins : public LayerBarTest {
protected:
    void SetUp() override {
        // Set before the base class starts the UI, because the plug-in list is asked for once
        // only. A list filled in later would not reach the menu.
        plugins_ = {{"Clock", "clock-id", "Acme", 9}, {"Ticker", "ticker-id", "Acme", 10}};
        LayerBarTest::SetUp();
    }
};

TEST_F(LayerBarWithPlugins, PluginRowsAddTheirSourceAndAnIndexBeyondTheListIsIgnored) {
    std::vector<std::pair<std::string, int>> tail;
    OnGui([&] {
        const ui::CContextMenu& menu = Bar().AddMenu();
        // The first 15 rows are the fixed menu, so the rest is the plug-in section.
        for (size_t i = 15; i < menu.RowCount(); ++i) tail.emplace_back(menu.Row(i).Text(), menu.Row(i).CommandId());
    });
    EXPECT_EQ(tail, (std::vector<std::pair<std::string, int>>{
                        {"", ui::kMenuSeparatorRow}, {"PLUGINS", ui::kMenuHeaderRow}, {"Clock", 0xB000}, {"Ticker", 0xB001}}));
    // One request covers the whole start; the menu works from the answer it already has.
    EXPECT_EQ(CountCalls(CMD_ENUM_PLUGIN_SOURCES, kvtest::FakeCore::Kind::kCommand), 1u);

    // Plug-in commands are 0xB000 plus the index. With two plug-ins 0xB002 points one past the end
    // and must send nothing.
    OnGui([&] { ui::SendCommand(Bar().Handle(), 0xB002, 0, 0); });
    EXPECT_EQ(CountCalls(ACTION_ADD_PLUGIN_SOURCE), 0u);
    // Index 1 is "Ticker": its name, its kind 10 and its id go into the record, the id under
    // "external_id".
    OnGui([&] { ui::SendCommand(Bar().Handle(), 0xB001, 0, 0); });
    ASSERT_EQ(CountCalls(ACTION_ADD_PLUGIN_SOURCE), 1u);
    const SourceDesc sent = LastSent(ACTION_ADD_PLUGIN_SOURCE);
    EXPECT_EQ(sent.name, "Ticker");
    EXPECT_EQ(sent.kind, 10);
    EXPECT_EQ(sent.properties.at("external_id"), std::vector<std::string>{"ticker-id"});
    EXPECT_EQ(Selected(), "new-1");
}

// The bar's widths through one collapse and one expand.
std::vector<int> SlideWidths(ui::CLayerBar& bar) {
    // The width before the first step counts too, so the list begins where the bar stands.
    std::vector<int> widths{pui::GetWindowBounds(bar.Handle())->width};
    while (bar.SlideStep()) widths.push_back(pui::GetWindowBounds(bar.Handle())->width);
    // The last step sets the final width and returns false, so the loop above does not record it.
    widths.push_back(pui::GetWindowBounds(bar.Handle())->width);
    return widths;
}

// Works in both directions and always ends exactly on the target: from 290 to 10 by 20 gives 290,
// 270 and so on to 30, then 10. A span that is no multiple of the step would get a shorter last
// step.
std::vector<int> Steps(int from, int to, int step) {
    std::vector<int> widths;
    for (int w = from; from > to ? w > to : w < to; w += from > to ? -step : step) widths.push_back(w);
    widths.push_back(to);
    return widths;
}

// Slides down and up again, so the bar is expanded afterwards and the caller can go on from there.
void ExpectSlide(ui::CLayerBar& bar, int expanded, int collapsed, int step) {
    std::vector<int> down, up;
    bool collapsedAfter = false;
    OnGui([&] {
        down = SlideWidths(bar);
        // Must be read between the two slides, since the second one expands the bar again.
        collapsedAfter = bar.IsCollapsed();
        up = SlideWidths(bar);
    });
    EXPECT_EQ(down, Steps(expanded, collapsed, step));
    EXPECT_TRUE(collapsedAfter);
    EXPECT_EQ(up, Steps(collapsed, expanded, step));
}

TEST_F(LayerBarTest, CollapseAndExpandStepTwentyPixelsAt100Percent) {
    ExpectSlide(Bar(), 290, 10, 20);
    EXPECT_FALSE(Bar().IsCollapsed());
    // The roll button does the whole slide at once and swaps its icon.
    OnGui([&] { ui::SendCommand(Bar().Handle(), ui::kCmdRollBar, 0, 0); });
    int width = 0;
    std::string icon;
    OnGui([&] {
        width = pui::GetWindowBounds(Bar().Handle())->width;
        icon = Bar().RollButton().IconName();
    });
    EXPECT_EQ(width, 10);
    EXPECT_EQ(icon, "IDI_SLIDE_ON");
}

// The whole main window at 150 %.
class LayerBarAt150Test : public LayerBarTest {
    // A member is built before SetUp runs, so the window is created at 150 %. It is destroyed
    // after TearDown, and the override lasts for the whole life of the UI.
    kvtest::DpiOverride dpi_{150};
};

TEST_F(LayerBarAt150Test, CollapseAndExpandStepThirtyPixelsAt150Percent) {
    int expanded = 0, collapsed = 0;
    OnGui([&] {
        auto bounds = *pui::GetWindowBounds(Bar().Handle());
        // The bar is first brought to its full scaled width, 290 x 1.5 = 435, so that the slide
        // starts from a known place.
        bounds.width = Bar().Theme()->GetSize(90).cx;
        pui::SetWindowBounds(Bar().Handle(), bounds);
        expanded = Bar().Theme()->GetSize(90).cx;
        collapsed = Bar().Theme()->GetSize(91).cx;
    });
    EXPECT_EQ(expanded, 435);
    EXPECT_EQ(collapsed, 15);
    // The step scales as well: 20 becomes 30, and the 420 pixels between 435 and 15 still take 14
    // steps.
    ExpectSlide(Bar(), expanded, collapsed, 30);
}

TEST_F(LayerBarTest, AudioSectionGrowsForItsRowsButNotPastThreeQuarters) {
    auto splitterTop = [&] {
        int top = 0;
        OnGui([&] { top = pui::GetWindowBounds(Bar().Splitter().Handle())->y; });
        return top;
    };
    int barHeight = 0, mediaTop = 0, grip = 0;
    OnGui([&] {
        barHeight = pui::GetWindowBounds(Bar().Handle())->height;
        mediaTop = pui::GetWindowBounds(Bar().MediaGroup().Handle())->y;
        grip = pui::GetWindowBounds(Bar().Splitter().Handle())->height;
    });
    // Three quarters of the height that the two groups share, which is the bar below the top of
    // the media group, less the splitter itself.
    const int limit = int((barHeight - mediaTop - grip) * 0.75);
    // The section needs 59 pixels plus 96 for each row. Taking off one more keeps the need
    // strictly below the limit: with a limit of 400, 340 / 96 gives 3 rows and a need of 347.
    const int fitting = (limit - 59 - 1) / 96;  // rows that still fit below the limit
    // In a window too low for even one row the test would prove nothing.
    ASSERT_GT(fitting, 0);

    std::vector<SourceDesc> sources;
    for (int i = 0; i < fitting; ++i) sources.push_back(Audio("a" + std::to_string(i), i));
    SetAudio(sources);
    // Read before the refresh, because the expected place depends on where the splitter was.
    const int before = splitterTop();
    OnGui([&] { Bar().RefreshLists(); });
    const int need = 59 + 96 * fitting;
    // The splitter only moves up to make room. If it already stood high enough it stays, hence the
    // smaller of the two values.
    EXPECT_EQ(splitterTop(), std::min(before, barHeight - grip - need));

    // Rows that need three quarters or more leave the splitter where it is.
    const int placed = splitterTop();
    // One row more than fits already reaches the limit, so four more are well past it. The section
    // then does not grow, not even up to the limit.
    for (int i = fitting; i < fitting + 4; ++i) sources.push_back(Audio("a" + std::to_string(i), i));
    SetAudio(sources);
    OnGui([&] { Bar().RefreshLists(); });
    EXPECT_EQ(splitterTop(), placed);
}

}  // namespace
