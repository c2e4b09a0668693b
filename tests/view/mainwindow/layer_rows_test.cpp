// The layer rows and audio mixer rows of the main window's layer bar over a fake scene: the row
// menu (effects, ends of the list, video sound), deleting, visibility and selection with the
// layer's frame, the text frame's toolbar and editor, the frame's requests at two preview
// scales, mute and volume, and the preview's right click.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "base/protocol/codes.h"
#include "base/protocol/private_messages.h"
#include "tests/tools/dpi_override.h"
#include "tests/tools/fake_scene.h"
#include "tests/view/mainwindow/running_ui.h"
#include "view/mainwindow/audio_list_item.h"
#include "view/mainwindow/main_window_parts.h"

namespace {

namespace pui = platform::ui;
using namespace kestrava;
using kvtest::OnGui;
using pui::LParam;
using pui::LResult;
using kvtest::SceneAudio;
using kvtest::SceneLayer;

// A frame that remembers what its row told it. Made and deleted on the GUI thread.
struct FrameLog;
// Implements both frame interfaces, so the same fake can stand behind a media row and a text row.
// Nothing is drawn: each setter stores its argument in a public field, which a test reads back or
// resets on the GUI thread.
class FakeFrame : public ui::IFrameWindow, public ui::ITextFrameWindow {
public:
    // FrameLog is only declared at this point, which is enough to hold and move a shared_ptr to
    // it.
    explicit FakeFrame(std::shared_ptr<FrameLog> log) : log_(std::move(log)) {}
    // Declared here and defined below FrameLog, because the body needs the complete type to reach
    // its deleted list.
    ~FakeFrame() override;
    void Show(bool show) override { shown = show; }
    void PlaceOnCanvas(const ui::Bounds& rect) override { placed = rect; }
    void SetMediaControls(bool on) override { mediaControls = on; }
    void SetOwner(ui::WindowHandle to) override { owner = to; }
    void SetSourceSize(int width, int height) override { sourceSize = {width, height}; }
    void UpdateToolbar(const TextFormat& format) override { toolbar = format; }
    std::string EditorText() const override { return editor; }
    void SetEditorText(const std::string& text) override { editor = text; }
    void HideEditor() override { editorShown = false; }
    // Hands the value out once: the exchange leaves nullopt behind, so a second call gets no
    // answer until a test sets the field again.
    std::optional<bool> TakeHiddenForEditing() override { return std::exchange(hiddenForEditing, std::nullopt); }

    bool shown = false;
    // Optional so that a test can reset it and then tell a new PlaceOnCanvas call from a rectangle
    // left over from an earlier rebuild.
    std::optional<ui::Bounds> placed;
    bool mediaControls = false;
    ui::WindowHandle owner = pui::kNoWindow;
    SizeI sourceSize;
    // Has a value once UpdateToolbar has run since the last reset; the toolbar tests use that to
    // see whether a command refreshed the frame.
    std::optional<TextFormat> toolbar;
    std::string editor;
    // Starts as true so that a HideEditor call shows as a change.
    bool editorShown = true;
    // Three states matter to the editor test: true brings the layer back after editing, while
    // false and nullopt both leave it hidden.
    std::optional<bool> hiddenForEditing;
    // This and the radii are filled in by the fixture's maker, not through the interface. They
    // hold what the row asked for when the frame was made and do not follow later moves.
    ui::WindowRect previewRect;
    CornerRadii previewRadii{};

private:
    std::shared_ptr<FrameLog> log_;  // the frames may outlive the fixture's members
};

// Shared by the fixture and each frame it makes. The pointers do not own anything, and those in
// the deleted list point at destroyed frames, so they may be compared but not dereferenced.
struct FrameLog {
    std::vector<FakeFrame*> made;
    std::vector<FakeFrame*> deleted;
};

// Stores the address for later comparison; the object behind it is gone as soon as this returns.
FakeFrame::~FakeFrame() { log_->deleted.push_back(this); }

// Runs the real layer bar against a fake scene. A test changes scene_, calls Rebuild so the lists
// read it, then drives a row by command, message or click and compares scene_, the calls recorded
// by core_ and the fake frames. Widgets are touched inside OnGui, which has finished when it
// returns, so results come back through captured locals.
class LayerRowsTest : public kvtest::RunningUi {
protected:
    // The base goes first because Bar() needs the running main window. The maker is installed
    // before a test's first Rebuild, so the rows get fakes instead of real frame windows.
    void SetUp() override {
        RunningUi::SetUp();
        OnGui([&] {
            // Called when a row needs a frame. The rectangle, radii and owner are recorded on the
            // fake so that tests can check what the row worked out from the preview scale.
            Bar().Frames().SetMaker([this](const SourceDesc&, const ui::WindowRect& rect, const CornerRadii& radii,
                                           ui::WindowHandle owner) {
                auto* frame = new FakeFrame(frames_);
                frame->owner = owner;
                frame->previewRect = rect;
                frame->previewRadii = radii;
                // The log keeps a plain pointer while ownership leaves through the unique_ptr
                // below, so the layer bar decides when the frame dies and the destructor reports
                // it.
                frames_->made.push_back(frame);
                return std::unique_ptr<ui::IFrameWindow>(frame);
            });
        });
    }

    ui::CLayerBar& Bar() { return Main().LayerBar(); }
    ui::CLayerList& Media() { return Bar().MediaGroup().List(); }
    ui::CLayerList& Sound() { return Bar().AudioGroup().List(); }
    // Changes made to scene_ are followed by this call when a test wants the rows to show them.
    // Some tests leave it out on purpose, to prove that a command refreshes the lists by itself.
    void Rebuild() {
        OnGui([&] { Bar().RefreshLists(); });
    }
    // Looks the row up anew by position; at() throws when there is none. Tests also call it inside
    // an OnGui lambda, so OnGui has to work when entered from the GUI thread. A reference kept
    // across a rebuild stays good only while the list reuses that row.
    ui::CLayerListItem& Row(size_t index) {
        ui::CLayerListItem* row = nullptr;
        OnGui([&] { row = Media().Rows().at(index).get(); });
        return *row;
    }
    // The sound list hands its rows out as the general layer row type, so the cast is needed to
    // reach the slider.
    ui::CAudioListItem& AudioRow(size_t index) {
        ui::CAudioListItem* row = nullptr;
        OnGui([&] { row = dynamic_cast<ui::CAudioListItem*>(Sound().Rows().at(index).get()); });
        return *row;
    }
    size_t MediaRows() {
        size_t n = 0;
        OnGui([&] { n = Media().Rows().size(); });
        return n;
    }
    size_t AudioRows() {
        size_t n = 0;
        OnGui([&] { n = Sound().Rows().size(); });
        return n;
    }
    // The texts of the row's menu: headers and items, "-" for a separator.
    std::vector<std::string> MenuTexts(ui::CLayerListItem& row) {
        // Filled on the GUI thread, where the menu lives, and returned as plain strings that the
        // test thread can compare without touching the menu again.
        std::vector<std::string> texts;
        OnGui([&] {
            for (size_t i = 0; i < row.Menu().RowCount(); ++i) {
                const ui::CMenuItem& item = row.Menu().Row(i);
                // Separators are recognised by their command id, not by their text.
                texts.push_back(item.CommandId() == ui::kMenuSeparatorRow ? "-" : item.Text());
            }
        });
        return texts;
    }
    // Returns null when no row of the menu carries the command, which tests use to show that an
    // item is absent. The pointer refers into the row's menu, so it is looked up again after each
    // command instead of being kept.
    const ui::CMenuItem* MenuItem(ui::CLayerListItem& row, int command) {
        const ui::CMenuItem* found = nullptr;
        OnGui([&] {
            for (size_t i = 0; i < row.Menu().RowCount(); ++i)
                if (row.Menu().Row(i).CommandId() == command) found = &row.Menu().Row(i);
        });
        return found;
    }
    // Delivers a command as a child control would, with notify as the control's event code and
    // control as its window. The flush afterwards lets messages posted by the handler run before
    // the test checks the outcome, so this is called from the test thread and not inside OnGui.
    void Command(ui::CLayerListItem& row, int id, int notify = 0, ui::WindowHandle control = pui::kNoWindow) {
        OnGui([&] { ui::SendCommand(row.Handle(), static_cast<uint32_t>(id), static_cast<uint32_t>(notify), control); });
        kvtest::FlushGuiQueue();
    }
    // An open menu goes away when it loses the mouse capture. The capture is released only if this
    // row's menu holds it, so calling this for a menu that did not open changes nothing.
    void CloseMenu(ui::CLayerListItem& row) {
        OnGui([&] {
            if (pui::GetCapture() == row.Menu().Handle()) pui::ReleaseCapture();
        });
    }
    // Counts since the last ClearCalls, so a test clears first when earlier steps may have sent
    // the same code.
    size_t CountCalls(uint32_t code) {
        size_t count = 0;
        for (const auto& call : core_.Calls()) count += call.code == code;
        return count;
    }
    // The record of the last command with the code.
    SourceDesc LastRecord(uint32_t code) {
        // Later matches overwrite earlier ones. With no match the default record is returned, so a
        // test that must know the command was sent counts the calls as well.
        SourceDesc record;
        for (const auto& call : core_.Calls())
            if (call.code == code && call.record.has_value()) record = std::any_cast<SourceDesc>(call.record);
        return record;
    }
    // Null when no frame is kept for the id: a dynamic_cast of a null pointer gives null again, so
    // the lookup needs no check of its own.
    FakeFrame* FrameOf(const std::string& id) {
        FakeFrame* frame = nullptr;
        OnGui([&] { frame = dynamic_cast<FakeFrame*>(Bar().Frames().Find(id)); });
        return frame;
    }

    // Built on core_ of the base class, which exists before this member and is destroyed after it.
    kvtest::FakeScene scene_{core_};
    std::shared_ptr<FrameLog> frames_ = std::make_shared<FrameLog>();
};

// Effects are chosen by exact name: "Mirror" and "Flip" get menu items, while "Blur" and the
// lower-case "mirror" do not. The command ids number the kept effects and not the layer's list, so
// with Blur and Flip the first effect command belongs to Flip.
TEST_F(LayerRowsTest, MenuShowsTheMirrorAndFlipEffectsAndToggling71FlipsTheIcon) {
    struct Case {
        const char* what;
        std::vector<EffectParamDesc> effects;
        std::vector<std::string> effectRows;  // between POSITION's separator and the EDIT items
        std::vector<std::string> icons;
    };
    const std::vector<Case> cases = {
        {"mirror on, flip off",
         {kvtest::LayerEffect("Mirror", true), kvtest::LayerEffect("Flip", false)},
         {"-", "EFFECTS", "Mirror", "Flip"},
         {"IDI_EFFECT_FLIPH", "IDI_EFFECT_FLIPV_OFF"}},
        {"other effects only", {kvtest::LayerEffect("Blur", true), kvtest::LayerEffect("mirror", true)}, {}, {}},
        {"flip among others",
         {kvtest::LayerEffect("Blur", true), kvtest::LayerEffect("Flip", true)},
         {"-", "EFFECTS", "Flip"},
         {"IDI_EFFECT_FLIPV"}},
    };
    for (const Case& c : cases) {
        // The effects are in place before the layer returns. Emptying the list between cases makes
        // the row go, so each case is checked on a menu built for its own effects.
        scene_.SetEffects("a", c.effects);
        scene_.SetVideo({});
        Rebuild();
        scene_.SetVideo({SceneLayer("a", 0, kSourceImages)});
        Rebuild();
        std::vector<std::string> expected = {"EDIT", "Edit", "Delete"};
        // The effect rows go between the EDIT items and POSITION; an empty list leaves no stray
        // header or separator there.
        expected.insert(expected.end(), c.effectRows.begin(), c.effectRows.end());
        for (const char* text : {"-", "POSITION", "Fit to canvas", "Move up", "Move down"}) expected.push_back(text);
        EXPECT_EQ(MenuTexts(Row(0)), expected) << c.what;
        // The n-th expected icon belongs to the n-th kept effect, whose command is the first
        // effect command plus n.
        for (size_t n = 0; n < c.icons.size(); ++n) {
            const ui::CMenuItem* item = MenuItem(Row(0), ui::kCmdFirstLayerEffect + static_cast<int>(n));
            ASSERT_NE(item, nullptr) << c.what;
            EXPECT_EQ(item->IconName(), c.icons[n]) << c.what;
        }
    }

    // Mirror on: the toggle switches it off in the core and the item shows the off icon.
    scene_.SetEffects("a", {kvtest::LayerEffect("Mirror", true), kvtest::LayerEffect("Flip", false)});
    // Starts again from a fresh row with Mirror on and Flip off, so the two toggles below go in
    // opposite directions.
    scene_.SetVideo({});
    Rebuild();
    scene_.SetVideo({SceneLayer("a", 0, kSourceImages)});
    Rebuild();
    core_.ClearCalls();
    Command(Row(0), ui::kCmdFirstLayerEffect);
    EXPECT_EQ(CountCalls(CMD_APPLY_LAYER_EFFECT), 1u);
    EXPECT_EQ(scene_.Effects("a")[0].enabled, 0);
    // Flip was off already and must stay so: a toggle touches its own effect and leaves its
    // neighbour alone.
    EXPECT_EQ(scene_.Effects("a")[1].enabled, 0);
    EXPECT_EQ(MenuItem(Row(0), ui::kCmdFirstLayerEffect)->IconName(), "IDI_EFFECT_FLIPH_OFF");
    Command(Row(0), ui::kCmdFirstLayerEffect + 1);
    EXPECT_EQ(scene_.Effects("a")[1].enabled, 1);
    EXPECT_EQ(MenuItem(Row(0), ui::kCmdFirstLayerEffect + 1)->IconName(), "IDI_EFFECT_FLIPV");

    // Indexes beyond the kept effects, and past the effect range, are ignored.
    core_.ClearCalls();
    Command(Row(0), ui::kCmdFirstLayerEffect + 2);
    Command(Row(0), ui::kCmdFirstLayerEffect + 99);
    Command(Row(0), ui::kCmdFirstLayerEffect + 100);
    EXPECT_EQ(CountCalls(CMD_APPLY_LAYER_EFFECT), 0u);
}

TEST_F(LayerRowsTest, MenuItemsFollowTheKindAndMovesAreDisabledAtTheEnds) {
    scene_.SetVideo({SceneLayer("cam", 0, kSourceWebcam), SceneLayer("img", 1, kSourceImages),
                     SceneLayer("vid", 2, kSourceMediaFile)});
    // The second sound has the id of the video layer and the media audio kind. That kind is why
    // its menu below has no Delete.
    scene_.SetAudio({SceneAudio("mic", 0, kSourceMicrophone), SceneAudio("vid", 1, kSourceMediaAudio)});
    Rebuild();
    const std::vector<std::string> position = {"-", "POSITION", "Fit to canvas", "Move up", "Move down"};
    // Takes the head by value, so each expectation extends its own copy with the shared POSITION
    // part.
    auto with = [&](std::vector<std::string> head) {
        head.insert(head.end(), position.begin(), position.end());
        return head;
    };
    EXPECT_EQ(MenuTexts(Row(0)), with({"EDIT", "Edit", "Delete", "Settings..."}));
    EXPECT_EQ(MenuTexts(Row(1)), with({"EDIT", "Edit", "Delete"}));
    // Sound rows have no place on the canvas and no order to change, so their menus end after the
    // EDIT items.
    EXPECT_EQ(MenuTexts(AudioRow(0)), (std::vector<std::string>{"EDIT", "Edit", "Delete"}));
    EXPECT_EQ(MenuTexts(AudioRow(1)), (std::vector<std::string>{"EDIT", "Edit"}));

    struct Case {
        size_t row;
        bool upDisabled, downDisabled;
    } cases[] = {{0, true, false}, {1, false, false}, {2, false, true}};
    // The disabled states are read after ShowMenu, while the menu is open. Of three layers the
    // first cannot go up, the last cannot go down and the middle one can do both.
    for (const Case& c : cases) {
        OnGui([&] { Row(c.row).ShowMenu(); });
        bool open = false;
        OnGui([&] { open = pui::IsWindowVisible(Row(c.row).Menu().Handle()); });
        EXPECT_TRUE(open) << c.row;
        EXPECT_TRUE(MenuItem(Row(c.row), ui::kCmdLayerEdit)->IsDisabled()) << c.row;
        EXPECT_EQ(MenuItem(Row(c.row), ui::kCmdLayerUp)->IsDisabled(), c.upDisabled) << c.row;
        EXPECT_EQ(MenuItem(Row(c.row), ui::kCmdLayerDown)->IsDisabled(), c.downDisabled) << c.row;
        CloseMenu(Row(c.row));
    }

    // Moving the middle layer up reorders the core's layers; the rebuilt rows follow.
    Command(Row(1), ui::kCmdLayerUp);
    // From cam, img, vid the order becomes img, cam, vid.
    EXPECT_EQ(scene_.Video()[0].id, "img");
    // No Rebuild is called here: the command has to refresh the rows on its own, within the flush
    // done by Command.
    EXPECT_EQ(Row(0).Record().id, "img");
    // Row 0 is now img, so moving it down restores cam, img, vid and puts the webcam back at row 0
    // for the settings command below.
    Command(Row(0), ui::kCmdLayerDown);
    EXPECT_EQ(Row(0).Record().id, "cam");
    // The webcam's settings go to the core with its record.
    Command(Row(0), ui::kCmdWebcamSettings);
    EXPECT_EQ(LastRecord(CMD_SHOW_WEBCAM_PROPERTIES).id, "cam");
}

TEST_F(LayerRowsTest, DeletingAVideoLayerRebuildsBothListsAndTheVideoSoundCannotBeDeleted) {
    scene_.SetVideo({SceneLayer("img", 0, kSourceImages), SceneLayer("vid", 1, kSourceMediaFile)});
    scene_.SetAudio({SceneAudio("mic", 0, kSourceMicrophone), SceneAudio("vid", 1, kSourceMediaAudio)});
    Rebuild();
    ASSERT_EQ(AudioRows(), 2u);
    bool deleteEnabled[2] = {};
    OnGui([&] {
        // Control 0 of a sound row is its delete button. AudioRow enters OnGui again from inside
        // this lambda.
        for (size_t i = 0; i < 2; ++i) deleteEnabled[i] = AudioRow(i).Controls().at(0)->IsEnabled();
    });
    EXPECT_TRUE(deleteEnabled[0]);
    EXPECT_FALSE(deleteEnabled[1]);

    // Row 1 is the video, whose sound shares its id. One removal must take the row out of both
    // lists, leaving one media row and only "mic" among the sounds, again without a Rebuild from
    // the test.
    Command(Row(1), ui::kCmdLayerDelete);
    EXPECT_EQ(LastRecord(CMD_REMOVE_SOURCE).id, "vid");
    EXPECT_EQ(MediaRows(), 1u);
    ASSERT_EQ(AudioRows(), 1u);
    EXPECT_EQ(AudioRow(0).Record().id, "mic");

    // An audio row deletes its own source through the same command.
    Command(AudioRow(0), ui::kCmdLayerDelete);
    EXPECT_EQ(AudioRows(), 0u);
    EXPECT_EQ(MediaRows(), 1u);
}

TEST_F(LayerRowsTest, TheVisibilityButtonHidesAndDeselectsThenShowsAndSelectsWithTheFrame) {
    scene_.SetVideo({SceneLayer("a", 0, kSourceImages)});
    Rebuild();
    FakeFrame* frame = FrameOf("a");
    ASSERT_NE(frame, nullptr);
    ui::CLayerListItem& row = Row(0);
    // The layer starts visible, so three clicks give hidden, shown, hidden. The last round proves
    // that hiding also works on a layer that was selected by the click before.
    for (const bool visible : {false, true, false}) {
        OnGui([&] { kvtest::MouseClick(row.Controls().at(1)->Handle(), {3, 3}); });
        kvtest::FlushGuiQueue();
        EXPECT_EQ(scene_.Video()[0].visible, visible);
        std::string icon;
        // Starts at the opposite of the expected value, so a lambda that failed to write it could
        // not pass unnoticed.
        bool selected = !visible;
        bool shown = !visible;
        std::string selectedId;
        OnGui([&] {
            icon = row.Controls().at(1)->IconName();
            selected = row.IsSelected();
            shown = frame->shown;
            selectedId = Media().GetSelectedId();
        });
        EXPECT_EQ(icon, visible ? "IDI_LAYER_ON" : "IDI_LAYER_OFF");
        EXPECT_EQ(selected, visible);
        EXPECT_EQ(shown, visible);
        // The list's own selection has to agree with the row's flag, so both are checked.
        EXPECT_EQ(selectedId, visible ? "a" : "");
    }
    // A click on the row of a hidden layer selects nothing; the frame stays hidden.
    OnGui([&] { kvtest::MouseClick(row.Handle(), {5, 5}); });
    kvtest::FlushGuiQueue();
    bool shown = true;
    OnGui([&] { shown = frame->shown; });
    EXPECT_FALSE(shown);
}

TEST_F(LayerRowsTest, FramesOutliveRowsAndGoWhenNoSceneHasTheirSource) {
    scene_.SetVideo({SceneLayer("a", 0, kSourceImages), SceneLayer("b", 1, kSourceMediaFile)});
    Rebuild();
    FakeFrame* a = FrameOf("a");
    FakeFrame* b = FrameOf("b");
    ASSERT_TRUE(a && b);
    bool media[2] = {};
    ui::WindowHandle owners[2] = {};
    OnGui([&] {
        // The media file's frame gets playback controls and the image's does not.
        media[0] = a->mediaControls, media[1] = b->mediaControls;
        owners[0] = a->owner, owners[1] = b->owner;
    });
    EXPECT_FALSE(media[0]);
    EXPECT_TRUE(media[1]);
    EXPECT_EQ(owners[0], Row(0).Handle());

    // Another scene: both rows go; "a" is in that scene too and keeps its frame, "b" is in none.
    scene_.SetInOtherScenes({"a"});
    // With the scene emptied, "a" is kept alive only by the entry for other scenes set above; "b"
    // has nothing left that refers to it.
    scene_.SetVideo({});
    Rebuild();
    // The log is written on the GUI thread by the frames' destructors, so it is read there too.
    OnGui([&] { EXPECT_EQ(frames_->deleted, std::vector<FakeFrame*>{b}); });
    EXPECT_EQ(FrameOf("a"), a);
    EXPECT_EQ(FrameOf("b"), nullptr);

    // Still two: keeping the frame of "a" made no replacement.
    OnGui([&] { EXPECT_EQ(frames_->made.size(), 2u); });
    // Back: the new row of "a" makes a new frame owned by it, and the old one goes.
    scene_.SetVideo({SceneLayer("a", 0, kSourceImages)});
    Rebuild();
    // The old frame was owned by a row that is gone, so a new row does not take it over. The log
    // then has the old frame as its latest deletion.
    FakeFrame* fresh = FrameOf("a");
    EXPECT_NE(fresh, a);
    OnGui([&] {
        EXPECT_EQ(frames_->deleted.back(), a);
        EXPECT_EQ(fresh->owner, Row(0).Handle());
    });
}

TEST_F(LayerRowsTest, AReusedRowTakesTheLayerNowAtItsPositionWithItsFrameAndMenu) {
    SourceDesc text = SceneLayer("t", 1, kSourceText);
    text.x = 7, text.y = 8, text.format.face = "Serif";
    SourceDesc cam = SceneLayer("cam", 0, kSourceWebcam);
    scene_.SetVideo({cam, text});
    Rebuild();
    // The row object and its window are remembered to show that the reorder below changes the
    // row's contents and not the row.
    ui::CLayerListItem* first = &Row(0);
    ui::WindowHandle firstWindow = first->Handle();
    FakeFrame* textFrame = FrameOf("t");
    OnGui([&] {
        // Cleared so that the values checked after the reorder can only come from the rebuild
        // below.
        textFrame->placed.reset();
        textFrame->toolbar.reset();
    });

    // Reordered: the same sources (same numbers) at swapped positions.
    text.zOrder = 0;
    cam.zOrder = 1;
    scene_.SetVideo({text, cam});
    Rebuild();
    // Same object at the same position, now holding the text layer. The frame goes with the layer
    // and not with the row, so its owner has to change to this row's window.
    EXPECT_EQ(&Row(0), first);
    EXPECT_EQ(Row(0).Record().id, "t");
    OnGui([&] {
        EXPECT_EQ(textFrame->owner, firstWindow);
        // The position 7, 8 is the text layer's own; the size is not set in this test and stays as
        // SceneLayer gave it.
        EXPECT_EQ(textFrame->placed, (ui::Bounds{7, 8, 100, 100}));
        ASSERT_TRUE(textFrame->toolbar.has_value());
        EXPECT_EQ(textFrame->toolbar->face, "Serif");
    });
    // The text layer's menu has no webcam settings any more.
    EXPECT_EQ(MenuItem(Row(0), ui::kCmdWebcamSettings), nullptr);
    EXPECT_NE(MenuItem(Row(1), ui::kCmdWebcamSettings), nullptr);
}

// Frames speak in preview pixels and the core in canvas pixels. The scale is the preview width
// over the canvas width, so with a preview 480 wide, for example, it is 0.25 for the 1920 canvas
// and 0.5 for the 960 one.
TEST_F(LayerRowsTest, FrameRequestsBecomeCommandsAndRecordsAtTwoPreviewScales) {
    for (const SizeI canvas : {SizeI{1920, 1080}, SizeI{960, 540}}) {
        scene_.SetCanvas(canvas);
        SourceDesc video = SceneLayer("v", 0, kSourceMediaFile);
        video.x = 30, video.y = 41, video.width = 501, video.height = 299, video.corners = {10, 0, 21, 5};
        video.mediaDuration = 5000, video.mediaPosition = 1200, video.flags = kSourceFlagRunning;
        video.nativeWidth = 640, video.nativeHeight = 360;
        SourceDesc text = SceneLayer("t", 1, kSourceText);
        text.text = "hello";
        text.format.face = "Serif";
        // The old rows must go before the layers return. A frame receives its preview rectangle
        // when it is made, so a row reused from the first canvas would not show the new scale.
        scene_.SetVideo({});
        Rebuild();
        scene_.SetVideo({video, text});
        Rebuild();
        float scale = 0;
        int previewWidth = 0;
        OnGui([&] {
            scale = ui::GetCanvasPreviewScale();
            previewWidth = pui::GetClientRect(Main().CanvasPanel().Preview().Handle()).value_or(pui::Rect{}).width;
        });
        // Stops here if the preview has no width, as the expectations below divide by the scale.
        ASSERT_GT(previewWidth, 0);
        EXPECT_FLOAT_EQ(scale, static_cast<float>(previewWidth) / static_cast<float>(canvas.width));
        // The cast cuts the fraction off, as the expected record does. At a scale of 0.25 the
        // frame's x of 10 becomes 40 and its width of 300 becomes 1200.
        const auto canvasOf = [scale](int v) { return static_cast<int32_t>(static_cast<double>(v) / scale); };
        ui::CLayerListItem& row = Row(0);
        // The new row's frame lies over the layer's rectangle mapped onto the preview.
        const auto previewOf = [scale](int v) { return static_cast<int>(static_cast<float>(v) * scale); };
        OnGui([&] {
            // Position and size are cut to whole pixels separately and then added. At 0.25 the y
            // of 41 gives 10 and the height of 299 gives 74, so the bottom is 84; scaling 340 in
            // one go would give 85.
            EXPECT_EQ(FrameOf("v")->previewRect,
                      (ui::WindowRect{previewOf(30), previewOf(41), previewOf(30) + previewOf(501),
                                      previewOf(41) + previewOf(299)}));
            EXPECT_EQ(FrameOf("v")->previewRadii, (CornerRadii{uint32_t(previewOf(10)), 0, uint32_t(previewOf(21)),
                                                               uint32_t(previewOf(5))}));
        });
        const ui::WindowHandle to = row.Handle();

        // Posted geometry travels by value: the frame's own record may change right after.
        core_.ClearCalls();
        OnGui([&] {
            // The message owns this geometry, so it outlives the lambda that posted it. Its
            // numbers are preview pixels, corner radii included.
            pui::PostMessageOwned(to, ui::WM_FRAME_RESIZED, 0,
                                  std::make_unique<ui::FrameGeometry>(ui::FrameGeometry{10, 20, 300, 170, {8, 9, 10, 11}}));
        });
        // The message was posted, not sent, so it has to be processed before the recorded call is
        // read.
        kvtest::FlushGuiQueue();
        SourceDesc sent = LastRecord(CMD_SET_LAYER_GEOMETRY);
        EXPECT_EQ(sent.x, canvasOf(10)) << canvas.width;
        EXPECT_EQ(sent.y, canvasOf(20));
        EXPECT_EQ(sent.width, canvasOf(300));
        EXPECT_EQ(sent.height, canvasOf(170));
        EXPECT_EQ(sent.corners, (CornerRadii{uint32_t(canvasOf(8)), uint32_t(canvasOf(9)), uint32_t(canvasOf(10)),
                                             uint32_t(canvasOf(11))}));
        EXPECT_EQ(scene_.Video()[0].width, canvasOf(300));
        // After a resize the row tells the frame the source's native size, which comes from the
        // record and is not scaled.
        OnGui([&] { EXPECT_EQ(FrameOf("v")->sourceSize, (SizeI{640, 360})); });
        OnGui([&] {
            // The size of 1 x 1 is deliberately wrong: a move takes only the position, so the
            // width checked below is still that of the resize.
            pui::PostMessageOwned(to, ui::WM_FRAME_MOVED, 0,
                                  std::make_unique<ui::FrameGeometry>(ui::FrameGeometry{50, 60, 1, 1, {}}));
        });
        kvtest::FlushGuiQueue();
        sent = LastRecord(CMD_SET_LAYER_GEOMETRY);
        EXPECT_EQ(sent.x, canvasOf(50));
        EXPECT_EQ(sent.y, canvasOf(60));
        EXPECT_EQ(sent.width, canvasOf(300));  // a move keeps the size

        // Requests answered through the caller's buffer.
        ui::FrameMediaTime time;
        ui::FramePlayFlags play;
        // Sent rather than posted, because the answers are written into locals of this test and
        // must be there before the lambda ends.
        OnGui([&] {
            pui::SendMessage(to, ui::WM_FRAME_GET_MEDIA_TIME, to, reinterpret_cast<LParam>(&time));
            pui::SendMessage(to, ui::WM_FRAME_GET_PLAY_FLAGS, to, reinterpret_cast<LParam>(&play));
        });
        EXPECT_EQ(time.duration, 5000u);
        EXPECT_EQ(time.position, 1200u);
        EXPECT_EQ(play.running, 1);
        EXPECT_EQ(play.paused, 0);
        time.position = 3000;
        OnGui([&] { pui::SendMessage(to, ui::WM_FRAME_SET_MEDIA_TIME, to, reinterpret_cast<LParam>(&time)); });
        EXPECT_EQ(scene_.Video()[0].mediaPosition, 3000);

        // Pause only a running, unpaused source; loop flips.
        struct Flags {
            // Of the four states, a running source switches its paused bit on and off, a stopped
            // one stays stopped, and a paused bit without the running bit is cleared.
            uint32_t before, afterPause;
        } flagCases[] = {{kSourceFlagRunning, kSourceFlagRunning | kSourceFlagPaused},
                         {kSourceFlagRunning | kSourceFlagPaused, kSourceFlagRunning},
                         {0, 0},
                         {kSourceFlagPaused, 0}};
        for (const Flags& f : flagCases) {
            // The flags are changed in the scene without a Rebuild, yet the outcome has to follow
            // them on each pass.
            auto layers = scene_.Video();
            layers[0].flags = f.before;
            scene_.SetVideo(layers);
            OnGui([&] { pui::SendMessage(to, ui::WM_FRAME_TOGGLE_PAUSE, to, 0); });
            EXPECT_EQ(scene_.Video()[0].flags, f.afterPause) << f.before;
        }
        OnGui([&] { pui::SendMessage(to, ui::WM_FRAME_TOGGLE_LOOP, to, 0); });
        // The last pause case left the flags at 0, so the loop bit stands alone here.
        EXPECT_EQ(scene_.Video()[0].flags, uint32_t(kSourceFlagLoop));

        // Visibility: only a change reaches the core.
        core_.ClearCalls();
        LResult visibleAnswer[2] = {};
        // The last parameter is 1 to hide and 0 to show. The second hide finds the layer hidden
        // already and sends nothing, so two hides and one show make two commands.
        OnGui([&] {
            pui::PostMessage(to, ui::WM_FRAME_HIDE_LAYER, to, 1);
            pui::PostMessage(to, ui::WM_FRAME_HIDE_LAYER, to, 1);
        });
        kvtest::FlushGuiQueue();
        OnGui([&] { visibleAnswer[0] = pui::SendMessage(to, ui::WM_FRAME_IS_LAYER_VISIBLE, to, 0); });
        OnGui([&] { pui::PostMessage(to, ui::WM_FRAME_HIDE_LAYER, to, 0); });
        kvtest::FlushGuiQueue();
        OnGui([&] { visibleAnswer[1] = pui::SendMessage(to, ui::WM_FRAME_IS_LAYER_VISIBLE, to, 0); });
        EXPECT_EQ(CountCalls(CMD_SET_LAYER_VISIBLE), 2u);
        EXPECT_EQ(visibleAnswer[0], 0);
        EXPECT_EQ(visibleAnswer[1], 1);
        EXPECT_TRUE(scene_.Video()[0].visible);

        // Scroll and pan carry their values as decimal texts.
        OnGui([&] {
            pui::PostMessage(to, ui::WM_FRAME_SCROLL, to, 5);
            // Both distances share one message parameter. The negative one must come back with its
            // sign, as "-3" and not as a large positive number.
            pui::PostMessage(to, ui::WM_FRAME_PAN, to, pui::MakeLParam(static_cast<uint32_t>(-3), 7));
        });
        kvtest::FlushGuiQueue();
        EXPECT_EQ(LastRecord(CMD_SCROLL_SOURCE).properties.at("scroll"), std::vector<std::string>{"5"});
        EXPECT_EQ(LastRecord(CMD_PAN_SOURCE).properties.at("pan"), (std::vector<std::string>{"-3", "7"}));

        // Text requests: only a text layer answers; a null buffer does nothing.
        TextFormat format;
        // The marker text shows whether a row wrote to the buffer: the video row must leave it
        // alone, the text row further down replaces it.
        std::string textBuffer = "untouched";
        core_.ClearCalls();
        OnGui([&] {
            pui::SendMessage(to, ui::WM_FRAME_GET_TEXT_FORMAT, to, reinterpret_cast<LParam>(&format));
            pui::SendMessage(to, ui::WM_FRAME_GET_TEXT, to, reinterpret_cast<LParam>(&textBuffer));
            // Each message that takes a pointer is sent with null to the video row and the text
            // row. Neither may read through it, write through it or send a command.
            for (uint32_t message : {ui::WM_FRAME_GET_MEDIA_TIME, ui::WM_FRAME_SET_MEDIA_TIME, ui::WM_FRAME_GET_PLAY_FLAGS,
                                     ui::WM_FRAME_GET_TEXT, ui::WM_FRAME_GET_TEXT_FORMAT, ui::WM_FRAME_RESIZED,
                                     ui::WM_FRAME_MOVED})
                for (ui::CLayerListItem* each : {&row, &Row(1)}) pui::SendMessage(each->Handle(), message, 0, 0);
        });
        kvtest::FlushGuiQueue();
        EXPECT_EQ(textBuffer, "untouched");
        EXPECT_EQ(format.face, "");
        EXPECT_TRUE(core_.Codes().empty());
        OnGui([&] {
            pui::SendMessage(Row(1).Handle(), ui::WM_FRAME_GET_TEXT_FORMAT, 0, reinterpret_cast<LParam>(&format));
            pui::SendMessage(Row(1).Handle(), ui::WM_FRAME_GET_TEXT, 0, reinterpret_cast<LParam>(&textBuffer));
        });
        EXPECT_EQ(format.face, "Serif");
        EXPECT_EQ(textBuffer, "hello");
    }

    // Without a canvas width there is no scale, and no geometry to take from the preview.
    scene_.SetCanvas({0, 0});
    // Starts at 1 so that the 0 expected below must come from the call. A scale of 0 could not be
    // divided by, which is why the posted move is dropped.
    float scale = 1;
    core_.ClearCalls();
    OnGui([&] {
        scale = ui::GetCanvasPreviewScale();
        pui::PostMessageOwned(Row(0).Handle(), ui::WM_FRAME_MOVED, 0, std::make_unique<ui::FrameGeometry>());
    });
    kvtest::FlushGuiQueue();
    EXPECT_EQ(scale, 0.0f);
    EXPECT_EQ(CountCalls(CMD_SET_LAYER_GEOMETRY), 0u);
}

TEST_F(LayerRowsTest, TextToolbarCommandsChangeTheFormatAndSetTheTextSource) {
    SourceDesc text = SceneLayer("t", 0, kSourceText);
    text.format.flags = 0;
    // Alignment 1 is left, as the cases show, with 0 for centre and 2 for right. The style cases
    // expect it to stay 1.
    text.format.align = 1;
    scene_.SetVideo({text, SceneLayer("img", 1, kSourceImages)});
    Rebuild();
    struct Case {
        int id;
        uint32_t flagsBefore, flagsAfter;
        int32_t align, caps, blink, scroll;
        bool refresh;
    };
    // Style buttons toggle their own bit: italic on 0x3 leaves 0x1. Blink (0x40) and scroll (0x20)
    // exclude each other, so blink on 0x20 gives 0x40. Switching either off clears its bit but
    // still sets its value, and bold survives in 0x21 to 0x01.
    const Case cases[] = {
        {ui::kCmdTextAlignCentre, 0, 0, 0, 0, 0, 0, true},
        {ui::kCmdTextAlignLeft, 0, 0, 1, 0, 0, 0, true},
        {ui::kCmdTextAlignRight, 0, 0, 2, 0, 0, 0, true},
        {ui::kCmdTextBold, 0, 0x1, 1, 0, 0, 0, true},
        {ui::kCmdTextItalic, 0x3, 0x1, 1, 0, 0, 0, true},
        {ui::kCmdTextUnderline, 0, 0x4, 1, 0, 0, 0, true},
        {ui::kCmdTextStrike, 0, 0x8, 1, 0, 0, 0, true},
        {ui::kCmdTextCaseDefault, 0, 0, 1, 0, 0, 0, false},
        {ui::kCmdTextCapitalWords, 0, 0, 1, 1, 0, 0, false},
        {ui::kCmdTextCapitalSentences, 0, 0, 1, 2, 0, 0, false},
        {ui::kCmdTextBlink, 0x20, 0x40, 1, 0, 100, 0, false},
        {ui::kCmdTextBlink, 0x40, 0x00, 1, 0, 100, 0, false},
        {ui::kCmdTextScroll, 0x40, 0x20, 1, 0, 0, 4, false},
        {ui::kCmdTextScroll, 0x21, 0x01, 1, 0, 0, 4, false},
    };
    for (const Case& c : cases) {
        SourceDesc start = text;
        start.format.flags = c.flagsBefore;
        // The record goes straight into the row, so each case starts from the same format apart
        // from its flags and does not inherit the result of the case before.
        OnGui([&] { Row(0).SetRecord(start); FrameOf("t")->toolbar.reset(); });
        core_.ClearCalls();
        Command(Row(0), c.id);
        // Asserted before the record is read, since without a call the comparison would run
        // against a default record. Even a choice that changes no value, such as left on left, is
        // sent.
        ASSERT_EQ(CountCalls(CMD_SET_TEXT_SOURCE), 1u) << c.id;
        const TextFormat sent = LastRecord(CMD_SET_TEXT_SOURCE).format;
        EXPECT_EQ(sent.flags, c.flagsAfter) << c.id;
        EXPECT_EQ(sent.align, c.align) << c.id;
        EXPECT_EQ(sent.caps, c.caps) << c.id;
        EXPECT_EQ(sent.blinkValue, c.blink) << c.id;
        EXPECT_EQ(sent.scrollValue, c.scroll) << c.id;
        bool refreshed = false;
        OnGui([&] { refreshed = FrameOf("t")->toolbar.has_value(); });
        // Alignment and style choices update the toolbar; the letter case, blink and scroll
        // choices do not.
        EXPECT_EQ(refreshed, c.refresh) << c.id;
    }
    // The menu openers do nothing; a non-text row takes no text command.
    core_.ClearCalls();
    Command(Row(0), ui::kCmdTextCaseMenu);
    Command(Row(0), ui::kCmdTextMoreMenu);
    Command(Row(1), ui::kCmdTextBold);
    EXPECT_TRUE(core_.Codes().empty());
}

TEST_F(LayerRowsTest, ColourChoicesStartFromTheTextColourAndACancelKeepsTheColours) {
    SourceDesc text = SceneLayer("t", 0, kSourceText);
    text.format.clr = 0x112233;
    text.format.strokeColor = 0x445566;
    scene_.SetVideo({text});
    Rebuild();
    const ui::WindowHandle button = Main().LayerBar().Handle();  // stands for the toolbar button

    // A queued nullopt answers the next colour chooser as cancelled. Answers are queued before the
    // command that opens the chooser.
    choosers_.QueueColor(std::nullopt);
    Command(Row(0), ui::kCmdTextColor, 0, button);
    EXPECT_EQ(CountCalls(CMD_SET_TEXT_SOURCE), 0u);
    choosers_.QueueColor(0xABCDEF);
    Command(Row(0), ui::kCmdTextColor, 0, button);
    EXPECT_EQ(scene_.Video()[0].format.clr, 0xABCDEFu);

    // Stroke: the bit switches and stays on when the colour is cancelled.
    core_.ClearCalls();
    // Switching the stroke on sets the 0x10 bit first and then asks for a colour, so a cancel
    // leaves the bit on with the old stroke colour.
    choosers_.QueueColor(std::nullopt);
    Command(Row(0), ui::kCmdTextStroke, 0, button);
    EXPECT_EQ(scene_.Video()[0].format.flags, 0x10u);
    EXPECT_EQ(scene_.Video()[0].format.strokeColor, 0x445566u);
    Command(Row(0), ui::kCmdTextStroke, 0, button);  // off: no chooser
    EXPECT_EQ(scene_.Video()[0].format.flags, 0u);
    choosers_.QueueColor(0x010203);
    Command(Row(0), ui::kCmdTextStroke, 0, button);
    EXPECT_EQ(scene_.Video()[0].format.strokeColor, 0x010203u);

    const auto requests = choosers_.Requests();
    // Two text colour choosers and two for the stroke. Switching the stroke off opened none, or
    // there would be five.
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0].initialColor, 0x112233u);
    EXPECT_EQ(requests[3].initialColor, 0xABCDEFu);  // always the text colour, also for the stroke
    // The window that came with the command becomes the chooser's owner.
    for (const auto& request : requests) EXPECT_EQ(request.file.owner, button);
}

TEST_F(LayerRowsTest, CommittingTheEditorNamesTheRowAfterTheTextAndEscapeTakesItBack) {
    SourceDesc text = SceneLayer("t", 0, kSourceText);
    text.text = "old";
    scene_.SetVideo({text});
    Rebuild();
    const std::string longText = "A sentence much longer than twenty";
    struct Case {
        int event;
        std::string editor;
        std::optional<bool> hiddenForEditing;
        std::string text, name;
        bool visibleAfter;
    };
    // The cases build on each other: the second stores "short", which both escapes then restore. A
    // name keeps 20 characters and adds three dots when the text is longer, so the long sentence
    // becomes "A sentence much long...". The layer shows again only where the frame reports true,
    // meaning the editing had hidden it.
    const Case cases[] = {
        {ui::kTextEditEnter, longText, false, longText, "A sentence much long...", false},
        {ui::kTextEditFocusLost, "short", true, "short", "short", true},
        {ui::kTextEditEscape, "typed", std::nullopt, "short", "short", false},
        {ui::kTextEditEscape, "typed", true, "short", "short", true},
    };
    for (const Case& c : cases) {
        auto layers = scene_.Video();
        layers[0].visible = false;  // as the frame hides it while the editor is open
        // Scene and row are both set to hidden; a row that still held the layer as visible would
        // not match the state during editing.
        scene_.SetVideo(layers);
        OnGui([&] {
            SourceDesc record = Row(0).Record();
            record.visible = false;
            Row(0).SetRecord(record);
            FakeFrame* frame = FrameOf("t");
            frame->editor = c.editor;
            frame->editorShown = true;
            frame->hiddenForEditing = c.hiddenForEditing;
        });
        Command(Row(0), ui::kCmdTextEditor, c.event);
        std::string editor;
        bool editorShown = true;
        OnGui([&] {
            editor = FrameOf("t")->editor;
            editorShown = FrameOf("t")->editorShown;
        });
        EXPECT_FALSE(editorShown) << c.event;
        EXPECT_EQ(scene_.Video()[0].text, c.text) << c.event;
        EXPECT_EQ(scene_.Video()[0].name, c.name) << c.event;
        EXPECT_EQ(Row(0).Record().name, c.name) << c.event;
        // Enter and focus loss leave the typed text in the editor. Escape writes the stored text
        // back over it, so the next opening does not show the abandoned words.
        EXPECT_EQ(editor, c.event == ui::kTextEditEscape ? c.text : c.editor) << c.event;
        EXPECT_EQ(scene_.Video()[0].visible, c.visibleAfter) << c.event;
    }
    // Other events do nothing.
    core_.ClearCalls();
    Command(Row(0), ui::kCmdTextEditor, 36962);
    EXPECT_TRUE(core_.Codes().empty());
}

TEST_F(LayerRowsTest, FontAndSizeBoxesSetTheFaceAndTheSizeOnlyWhenAChoiceWasMade) {
    scene_.SetVideo({SceneLayer("t", 0, kSourceText)});
    Rebuild();
    ui::CWindow box;
    OnGui([&] {
        const ui::Bounds bounds{0, 0, 10, 10};
        // A plain child window stands in for the font and size boxes: the row reads the chosen
        // value as the window text of the control that came with the command.
        box.Create(MainHandle(), "Static", pui::WS_CHILD, &bounds, "Noto Serif", 0);
    });
    // Event 0 means that no choice was made, so the text in the box is ignored; event 1 below
    // takes it.
    Command(Row(0), ui::kCmdTextFontBox, 0, box.Handle());
    EXPECT_EQ(CountCalls(CMD_SET_TEXT_SOURCE), 0u);
    Command(Row(0), ui::kCmdTextFontBox, 1, box.Handle());
    EXPECT_EQ(scene_.Video()[0].format.face, "Noto Serif");
    // Run in order on one layer: a text that is no number keeps the size set before it, so "x"
    // leaves the 7 in place.
    struct Case {
        std::string text;
        int32_t size;
    } cases[] = {{"24", 24}, {"7", 7}, {"x", 7}, {"", 7}};
    for (const Case& c : cases) {
        OnGui([&] { pui::SetWindowText(box.Handle(), c.text); });
        Command(Row(0), ui::kCmdTextSizeBox, 1, box.Handle());
        EXPECT_EQ(scene_.Video()[0].format.size, c.size) << c.text;
    }
    // Destroyed on the GUI thread, where it was created, before the wrapper goes out of scope.
    OnGui([&] { pui::DestroyWindow(box.Handle()); });
}

// The override is a member, so it is in force before SetUp runs and the whole window is built at
// 150 %.
class LayerRowsAt150 : public LayerRowsTest {
protected:
    kvtest::DpiOverride dpi_{150};
};

TEST_F(LayerRowsAt150, TheChosenTextSizeIsStoredTimesTheScaleAndRowsArePlacedAtIt) {
    scene_.SetVideo({SceneLayer("t", 0, kSourceText), SceneLayer("i", 1, kSourceImages)});
    scene_.SetAudio({SceneAudio("m", 0, kSourceMicrophone), SceneAudio("s", 1, kSourceSystemAudio)});
    Rebuild();
    ui::CWindow box;
    OnGui([&] {
        const ui::Bounds bounds{0, 0, 10, 10};
        box.Create(MainHandle(), "Static", pui::WS_CHILD, &bounds, "24", 0);
    });
    Command(Row(0), ui::kCmdTextSizeBox, 1, box.Handle());
    // 24 x 1.5.
    EXPECT_EQ(scene_.Video()[0].format.size, 36);
    OnGui([&] { pui::DestroyWindow(box.Handle()); });
    ui::Bounds media, audio;
    OnGui([&] {
        // The second row of each list is measured, since its top includes the height of the row
        // above and the gap, all scaled.
        media = Row(1).GetBoundsInParent();
        audio = AudioRow(1).GetBoundsInParent();
    });
    EXPECT_EQ(media.y, 72);  // (40 + 8) x 1.5
    EXPECT_EQ(media.height, 60);
    EXPECT_EQ(audio.y, 144);  // (88 + 8) x 1.5
    EXPECT_EQ(audio.height, 132);
}

TEST_F(LayerRowsTest, MuteKeepsTheVolumeAndTheSliderShowsTheTrackClamped) {
    scene_.SetAudio({SceneAudio("m", 0, kSourceMicrophone)});
    scene_.SetTrack(0, {0.6f, -1.0f});
    Rebuild();
    struct Shown {
        int volume;
        bool sliderEnabled;
        std::string icon;
    };
    // Fetches the row again on each call, so it can be used right after a Rebuild.
    const auto shown = [&] {
        Shown s{};
        OnGui([&] {
            s.volume = AudioRow(0).Slider().Volume();
            s.sliderEnabled = AudioRow(0).Slider().IsEnabled();
            s.icon = AudioRow(0).Controls().at(2)->IconName();
        });
        return s;
    };
    EXPECT_EQ(shown().volume, 60);
    // This handle is clicked again after a Rebuild, which works because the sound row and its
    // buttons are reused.
    const ui::WindowHandle mute = AudioRow(0).Controls().at(2)->Handle();
    OnGui([&] { kvtest::MouseClick(mute, {3, 3}); });
    kvtest::FlushGuiQueue();
    // Mute sets the track itself to exactly 0; the 60 shown further down comes from the volume
    // kept beside it.
    EXPECT_EQ(scene_.TrackOf(0).volume, 0.0f);
    EXPECT_FALSE(shown().sliderEnabled);
    EXPECT_EQ(shown().icon, "IDI_VOL_OFF");
    Rebuild();
    EXPECT_EQ(shown().volume, 60);  // the kept volume while muted
    EXPECT_FALSE(shown().sliderEnabled);
    OnGui([&] { kvtest::MouseClick(mute, {3, 3}); });
    kvtest::FlushGuiQueue();
    EXPECT_FLOAT_EQ(scene_.TrackOf(0).volume, 0.6f);
    Rebuild();
    EXPECT_EQ(shown().volume, 60);
    EXPECT_TRUE(shown().sliderEnabled);
    EXPECT_EQ(shown().icon, "IDI_VOL_ON");

    // Every slider position comes back from the core as it was set; 0 is kept as 0.001.
    for (int volume = 0; volume <= 100; ++volume) {
        // The slider's position travels in the parameter that otherwise carries the control's
        // window. The round trip goes through a fraction and back, and none of the 101 positions
        // may drift by one.
        Command(AudioRow(0), ui::kAudioSliderNotify, static_cast<int>(ui::kVolumeChanged),
                static_cast<ui::WindowHandle>(volume));
        Rebuild();
        ASSERT_EQ(shown().volume, volume);
    }
    // The loop ended at 100, which is sent as 1.0.
    EXPECT_EQ(LastRecord(CMD_SET_TRACK_VOLUME).volume, 1.0f);
    // The command carries a plain 0 but the track keeps 0.001. Exactly 0 is what mute leaves on a
    // track, so a slider pulled down to 0 stays distinct from a muted one.
    Command(AudioRow(0), ui::kAudioSliderNotify, 0, 0);
    EXPECT_EQ(LastRecord(CMD_SET_TRACK_VOLUME).volume, 0.0f);
    EXPECT_FLOAT_EQ(scene_.TrackOf(0).volume, 0.001f);

    // Volumes outside 0..1 from the core are clamped.
    for (const auto& [volume, slider] : {std::pair{1.7f, 100}, std::pair{-0.5f, 0}, std::pair{0.994f, 99}, std::pair{0.996f, 100}}) {
        // Values within the range are rounded to the nearest position: 0.994 gives 99 and 0.996
        // gives 100. Beyond it, 1.7 stops at 100 and -0.5 at 0.
        scene_.SetTrack(0, {volume, -1.0f});
        Rebuild();
        EXPECT_EQ(shown().volume, slider) << volume;
    }
    // The speaker mark is inert, the settings button never enabled.
    core_.ClearCalls();
    bool settingsEnabled = true;
    OnGui([&] {
        kvtest::MouseClick(AudioRow(0).Controls().at(3)->Handle(), {3, 3});
        settingsEnabled = AudioRow(0).Controls().at(1)->IsEnabled();
    });
    kvtest::FlushGuiQueue();
    EXPECT_TRUE(core_.Codes().empty());
    EXPECT_FALSE(settingsEnabled);
}

TEST_F(LayerRowsTest, ARightClickOnThePreviewOpensTheMenuOfTheLayerUnderIt) {
    SourceDesc layer = SceneLayer("a", 0, kSourceImages);
    // Covers 100 to 300 in both directions, so the point 150, 150 below hits the layer and 10, 10
    // misses it.
    layer.x = 100, layer.y = 100, layer.width = 200, layer.height = 200;
    scene_.SetVideo({layer});
    Rebuild();
    struct Case {
        int x, y;
        bool open;
    } cases[] = {{150, 150, true}, {10, 10, false}};
    for (const Case& c : cases) {
        // Begins as the opposite of what the case expects, so the value must really be read.
        bool open = !c.open;
        OnGui([&] { pui::SendMessage(MainHandle(), ui::WM_PREVIEW_RIGHT_CLICK, 0, pui::MakeLParam(c.x, c.y)); });
        // The window is checked for existence before its visibility, as a menu need not have a
        // window until it is first opened.
        OnGui([&] { open = Row(0).Menu().Handle() != pui::kNoWindow && pui::IsWindowVisible(Row(0).Menu().Handle()); });
        EXPECT_EQ(open, c.open) << c.x;
        // Without this the menu opened by the first case would still be visible in the second,
        // which expects none.
        CloseMenu(Row(0));
    }
    // A left click selects without a menu.
    bool open = true;
    OnGui([&] { pui::SendMessage(MainHandle(), ui::WM_PREVIEW_CLICK, 0, pui::MakeLParam(150, 150)); });
    OnGui([&] { open = pui::IsWindowVisible(Row(0).Menu().Handle()); });
    EXPECT_FALSE(open);
    // The click still reached the layer: its row is selected even though no menu opened.
    OnGui([&] { EXPECT_EQ(Media().GetSelectedId(), "a"); });
}

}  // namespace
