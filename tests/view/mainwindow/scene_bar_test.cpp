// The scene bar in a tall stand-in parent, with FakeCore and its project model as the core: the
// rebuild (buttons, selection, the first activation, the add button), clicks, the delete
// question, the rename rules, thumbnails with the fake writer, the delayed thumbnail on the
// manual clock and the trash button's hover.
#include "view/mainwindow/scene_bar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>

#include <unistd.h>

#include "base/protocol/codes.h"
#include "base/protocol/private_messages.h"
#include "base/scene_thumbnail_request.h"
#include "platform/sys/clock.h"
#include "platform/ui/scripted_message_box.h"
#include "tests/tools/fake_project.h"
#include "tests/tools/screenshot.h"
#include "tests/tools/ui_input.h"
#include "tests/tools/ui_rig.h"
#include "tests/tools/wait_for.h"

namespace {

namespace pui = platform::ui;
using namespace kestrava;
using kvtest::OnGui;

// These tests put a scene bar over a fake project and compare the two after clicks, keys, posted
// messages and rebuilds. BarStage holds the parts together: a test sets up the project, calls
// Rebuild, acts on the bar through OnGui and then reads the buttons, the project or the list of
// calls the core received. Posted work has run only after a flush, and thumbnails and timers are
// waited for. Scene indexes count from 0 while SceneUuid counts from 1, so index 0 goes with
// SceneUuid(1). A reference from Button is good until a rebuild drops that button.
constexpr int kParentHeight = 1000;

// The bar in a 400 x 1000 parent at the scale, over `scenes` scenes with `active` active.
class BarStage {
public:
    BarStage(int scale, int scenes, int32_t active) : rig_(scale), project_(rig_.Core(), OwnFolder()) {
        project_.SetScenes(scenes, active);
        bar_ = std::make_unique<ui::CSceneBar>(clock_);
        OnGui([&] {
            // The parent gets its size before the bar is created in it, because the bar's height
            // follows from the parent's.
            pui::SetWindowBounds(rig_.Parent(), {0, 0, 400, kParentHeight});
            // ASSERT_TRUE contains a return with a value of type void, which a constructor does
            // not allow; inside the lambda it works, but it leaves the lambda alone.
            ASSERT_TRUE(bar_->Create(rig_.Parent()));
        });
    }
    ~BarStage() {
        // The bar goes first, while the clock, the project and the parent window it was built on
        // still exist.
        bar_.reset();
        std::error_code error;
        // The overload with an error code does not throw; an exception leaving a destructor would
        // end the test process.
        std::filesystem::remove_all(folder_, error);
    }

    ui::CSceneBar& Bar() { return *bar_; }
    kvtest::FakeProject& Project() { return project_; }
    kvtest::FakeCore& Core() { return rig_.Core(); }
    platform::sys::ManualClock& Clock() { return clock_; }
    // This calls the bar directly instead of posting, so the buttons are up to date when it
    // returns.
    void Rebuild() {
        OnGui([&] { bar_->UpdateScenes(); });
    }
    ui::CSceneButton& Button(size_t i) { return *bar_->Buttons().at(i); }
    // Counts since the stage was made or since the last ClearCalls, so tests that care about one
    // step compare with an earlier count.
    size_t CountOf(uint32_t code) {
        const auto codes = rig_.Core().Codes();
        return static_cast<size_t>(std::count(codes.begin(), codes.end(), code));
    }
    bool Visible(const ui::CWindow& window) {
        bool visible = false;
        OnGui([&] { visible = pui::IsWindowVisible(window.Handle()); });
        return visible;
    }

private:
    // A thumbnail folder of this stage alone: the test processes share the temporary folder.
    std::filesystem::path OwnFolder() {
        // The process id keeps parallel test processes apart and the counter keeps the stages of
        // one process apart, as in scene_bar_4711_1 and scene_bar_4711_2.
        static int stages = 0;
        folder_ = std::filesystem::path(testing::TempDir()) /
                  ("scene_bar_" + std::to_string(getpid()) + "_" + std::to_string(++stages));
        return folder_;
    }

    // This must stay above project_. Members are built in the order they are declared, and the
    // initialiser of project_ calls OwnFolder, which assigns to this path.
    std::filesystem::path folder_;

    kvtest::UiRig rig_;
    // The LL suffix makes the product 64 bits wide; 1000 * 1000000000 does not fit a 32-bit int.
    platform::sys::ManualClock clock_{1000LL * 1000000000};
    kvtest::FakeProject project_;
    std::unique_ptr<ui::CSceneBar> bar_;
};

// The colour in the middle of a pane's picture (0 without one).
uint32_t PictureCentre(ui::CSceneButton& button) {
    uint32_t rgb = 0;
    OnGui([&] {
        // The pane's lock is held as long as the picture pointer is in use, so the picture is not
        // exchanged while its pixel is read.
        std::lock_guard<std::recursive_mutex> guard(button.Pane().Lock());
        const QImage* picture = button.Pane().Picture();
        // The mask drops the alpha byte, so 0xFFF5F5F5 is compared as 0xF5F5F5.
        if (picture) rgb = picture->pixel(picture->width() / 2, picture->height() / 2) & 0xFFFFFF;
    });
    return rgb;
}

// For the media picture the corner shows the ground colour, while the centre shows the icon; the
// two helpers together tell it from a thumbnail.
uint32_t PictureCorner(ui::CSceneButton& button) {
    uint32_t rgb = 0;
    OnGui([&] {
        const QImage* picture = button.Pane().Picture();
        if (picture) rgb = picture->pixel(0, 0) & 0xFFFFFF;
    });
    return rgb;
}

TEST(SceneBar, OneSceneIsOneSelectedLiveButtonWithTheAddButtonBelowAt100And150Percent) {
    for (const int scale : kvtest::kTestedDpiScales) {
        BarStage stage(scale, 1, 0);
        stage.Project().SetVideo(0, true);
        stage.Rebuild();
        // The second rebuild finds nothing new. It must add no button and, as counted below, no
        // second activation.
        stage.Rebuild();
        ASSERT_EQ(stage.Bar().Buttons().size(), 1u) << scale;
        ui::CSceneButton& button = stage.Button(0);
        std::string id;
        // The start value is no scene index, so a call that gave no valid selection would not pass
        // for scene 0.
        int32_t selected = -2;
        OnGui([&] { selected = stage.Bar().GetSelectedScene(id); });
        EXPECT_EQ(selected, 0) << scale;
        EXPECT_EQ(id, kvtest::SceneUuid(1)) << scale;
        EXPECT_TRUE(stage.Visible(button.Pane().LiveWindow())) << scale;
        // The first rebuild activates the active scene once; later ones do not.
        EXPECT_EQ(stage.CountOf(ACTION_ACTIVATE_SCENE), 1u) << scale;
        const auto attached = stage.Project().PreviewActions();
        // An assertion and not an expectation, since front() below needs at least one entry.
        ASSERT_FALSE(attached.empty()) << scale;
        EXPECT_EQ(attached.front().first, "attach") << scale;
        EXPECT_EQ(attached.front().second.sceneId, kvtest::SceneUuid(1)) << scale;
        EXPECT_EQ(attached.front().second.window, button.Pane().LiveWindow().Handle()) << scale;
        // The button fills the bar's width; the add button lies one margin below it.
        pui::Rect buttonArea;
        pui::Rect add;
        OnGui([&] {
            buttonArea = pui::GetWindowBounds(button.Handle()).value();
            add = pui::GetWindowBounds(stage.Bar().AddButton().Handle()).value();
        });
        const int s = scale;
        EXPECT_EQ(buttonArea.width, 120 * s / 100) << scale;
        EXPECT_EQ(buttonArea.height, 136 * s / 100) << scale;
        // At 100 % the top is at 136 + 12 = 148 and at 150 % at 222. Across, the 96 wide add
        // button is centred in 120, which gives 12 and 18.
        EXPECT_EQ(add.y, (136 + 12) * s / 100) << scale;
        EXPECT_EQ(add.x, (120 - 96) * s / 100 / 2) << scale;
        EXPECT_TRUE(stage.Visible(stage.Bar().AddButton())) << scale;
        // The rename field shows the name.
        std::string shown;
        OnGui([&] { shown = button.RenameEdit().GetWindowTextString(); });
        EXPECT_EQ(shown, "Scene 1") << scale;
    }
}

TEST(SceneBar, TheAddButtonHidesOnceItWouldPassTheBottom) {
    struct Case {
        int scale;
        int scenes;
        bool shown;
    };
    // Bar heights: 1000 - 88 = 912 at 100 %, 1000 - 132 = 868 at 150 %.
    const Case cases[] = {{100, 5, true}, {100, 6, false}, {100, 9, false}, {150, 3, true}, {150, 4, false}};
    // Button heights decide the cases. At 100 % five buttons of 136 leave 232 of the 912 and six
    // leave 96; at 150 % a button is 204 high, so three leave 256 of the 868 and four leave 52.
    for (const Case& c : cases) {
        BarStage stage(c.scale, c.scenes, 0);
        stage.Rebuild();
        // Scenes past the bottom still get their buttons: nine take 1224 of 912.
        EXPECT_EQ(stage.Bar().Buttons().size(), static_cast<size_t>(c.scenes));
        EXPECT_EQ(stage.Visible(stage.Bar().AddButton()), c.shown) << c.scale << "% " << c.scenes;
    }
}

TEST(SceneBar, ClicksAddAndActivateScenesThroughTheCore) {
    BarStage stage(100, 2, 0);
    stage.Rebuild();
    OnGui([&] { kvtest::MouseClick(stage.Button(1).Handle(), {60, 40}); });
    // The project is asked, not the bar, which shows that the click went through the core and came
    // back as the selection checked next.
    EXPECT_EQ(stage.Project().Project().GetActiveSceneIndex(), 1);
    EXPECT_FALSE(stage.Button(0).IsSelected());
    EXPECT_TRUE(stage.Button(1).IsSelected());
    std::string id;
    int32_t selected = -2;
    OnGui([&] { selected = stage.Bar().GetSelectedScene(id); });
    EXPECT_EQ(selected, 1);
    EXPECT_EQ(id, kvtest::SceneUuid(2));

    OnGui([&] { kvtest::MouseClick(stage.Bar().AddButton().Handle(), {10, 10}); });
    EXPECT_EQ(stage.CountOf(ACTION_ADD_SCENE), 1u);
    // No flush comes before this: the new scene and its button are there when the click returns.
    ASSERT_EQ(stage.Bar().Buttons().size(), 3u);
    EXPECT_TRUE(stage.Button(2).IsSelected());
    std::string name;
    OnGui([&] { name = stage.Button(2).RenameEdit().GetWindowTextString(); });
    EXPECT_EQ(name, "Scene 3");
}

TEST(SceneBar, DeletingTheActiveSceneRemovesSurplusButtonsFromTheFrontAndRebinds) {
    pui::ScriptedMessageBox boxes;
    // The answer is queued before the click, because the question is asked while the message queue
    // is being flushed.
    boxes.QueueAnswer(pui::IDYES);
    BarStage stage(100, 3, 2);
    stage.Rebuild();
    // The addresses are kept to see which button objects survive the deletion.
    ui::CSceneButton* second = &stage.Button(1);
    ui::CSceneButton* third = &stage.Button(2);
    // The trash button of the active (last) scene: its click is relayed to the bar by a post.
    OnGui([&] { kvtest::MouseClick(third->TrashButton().Handle(), {5, 5}); });
    kvtest::FlushGuiQueue();
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Are you sure you want delete the entire scene \"Scene 3\"?");
    EXPECT_EQ(boxes.Boxes()[0].caption, "Kestrava");
    EXPECT_EQ(boxes.Boxes()[0].owner, pui::kNoWindow);
    // The second button, No, is the default, so a stray Enter does not delete a scene.
    EXPECT_EQ(boxes.Boxes()[0].type, pui::MB_YESNO | pui::MB_ICONQUESTION | pui::MB_DEFBUTTON2);
    ASSERT_EQ(stage.Bar().Buttons().size(), 2u);
    // Three buttons face two scenes, so one goes from the front. The former second moves to index
    // 0 and is bound to scene 1, the former third to scene 2, although scene 3 was the one
    // deleted.
    EXPECT_EQ(&stage.Button(0), second);
    EXPECT_EQ(&stage.Button(1), third);
    EXPECT_EQ(stage.Button(0).SceneIndex(), 0);
    EXPECT_EQ(stage.Button(0).Pane().SceneId(), kvtest::SceneUuid(1));
    EXPECT_EQ(stage.Button(1).Pane().SceneId(), kvtest::SceneUuid(2));
    // The deleted scene was the active one at index 2; the selection moves to the last scene left,
    // index 1.
    EXPECT_TRUE(stage.Button(1).IsSelected());
    EXPECT_FALSE(stage.Button(0).IsSelected());
    std::vector<std::string> names;
    OnGui([&] {
        for (const auto& button : stage.Bar().Buttons()) names.push_back(button->RenameEdit().GetWindowTextString());
    });
    EXPECT_EQ(names, (std::vector<std::string>{"Scene 1", "Scene 2"}));
}

TEST(SceneBar, TheDeleteQuestionNamesTheSceneAndOnlyYesDeletes) {
    struct Case {
        const char* what;
        std::string name;         // the scene's name; "-" removes the scene from the project first
        int32_t index;
        int answer;
        // Null goes with an index that has no button. An index with a button but no scene in the
        // project is still asked about, under the name "<unknown>".
        const char* question;     // null: no question at all
        bool deleted;
    };
    const Case cases[] = {
        {"named, no", "Interview", 0, pui::IDNO, "Are you sure you want delete the entire scene \"Interview\"?", false},
        {"empty name", "", 0, pui::IDYES, "Are you sure you want delete the entire scene \"\"?", true},
        {"beyond the project", "-", 1, pui::IDNO, "Are you sure you want delete the entire scene \"<unknown>\"?",
         false},
        {"beyond the buttons", "Scene 1", 2, pui::IDYES, nullptr, false},
        {"negative", "Scene 1", -1, pui::IDYES, nullptr, false},
    };
    for (const Case& c : cases) {
        // A new script for each case: where no question is asked the queued answer stays unused,
        // and it must not be left for the next case.
        pui::ScriptedMessageBox boxes;
        boxes.QueueAnswer(c.answer);
        BarStage stage(100, 2, 0);
        stage.Rebuild();
        OnGui([&] {
            // The project loses scene 2 while the bar still has its button, which gives an index
            // that is valid for the bar alone. DeleteScene runs in the same call, so no rebuild
            // can come between.
            if (c.name == "-")
                stage.Project().Project().scenes.pop_back();  // changed, not rebuilt yet
            else
                stage.Project().Project().GetScene(0)->name = c.name;
            stage.Bar().DeleteScene(c.index);
        });
        const auto shown = boxes.Boxes();
        if (c.question) {
            ASSERT_EQ(shown.size(), 1u) << c.what;
            EXPECT_EQ(shown[0].text, c.question) << c.what;
        } else {
            EXPECT_TRUE(shown.empty()) << c.what;
        }
        EXPECT_EQ(stage.CountOf(ACTION_DELETE_SCENE), c.deleted ? 1u : 0u) << c.what;
    }
}

TEST(SceneBar, RenameTakesANonEmptyChangedNameAndEscapeRestoresIt) {
    struct Case {
        const char* what;
        std::string typed;
        int key;  // Qt::Key_Return or Qt::Key_Escape
        std::string name;
        std::string shown;
        size_t marks;  // CMD_PROJECT_CHANGED
    };
    // Longer than the 1023 characters that are kept, so the case shows the name cut both in the
    // project and in the field.
    const std::string longText(2000, 'x');
    const Case cases[] = {
        {"new name", "Studio", Qt::Key_Return, "Studio", "Studio", 1},
        {"unchanged", "Scene 1", Qt::Key_Return, "Scene 1", "Scene 1", 0},
        {"empty", "", Qt::Key_Return, "Scene 1", "Scene 1", 0},
        {"very long", longText, Qt::Key_Return, std::string(1023, 'x'), std::string(1023, 'x'), 1},
        {"escape", "Other", Qt::Key_Escape, "Scene 1", "Scene 1", 0},
    };
    for (const Case& c : cases) {
        BarStage stage(100, 1, 0);
        stage.Rebuild();
        ui::CSceneButton& button = stage.Button(0);
        OnGui([&] {
            // KeyClick names no window, so the field must have the focus before the key is sent.
            kvtest::FocusWindow(button.RenameEdit().Handle());
            pui::SetWindowText(button.RenameEdit().Handle(), c.typed);
        });
        // Calls from the rebuild are dropped here, so the count below belongs to the key press.
        stage.Core().ClearCalls();
        OnGui([&] { kvtest::KeyClick(c.key, c.key == Qt::Key_Return ? "\r" : "\x1b"); });
        kvtest::FlushGuiQueue();
        std::string name;
        std::string shown;
        OnGui([&] {
            name = stage.Project().Project().GetScene(0)->name;
            shown = button.RenameEdit().GetWindowTextString();
        });
        EXPECT_EQ(name, c.name) << c.what;
        // The field is checked as well as the project: after a refused empty name or Escape it has
        // to show the old name again.
        EXPECT_EQ(shown, c.shown) << c.what;
        EXPECT_EQ(stage.CountOf(CMD_PROJECT_CHANGED), c.marks) << c.what;
    }
}

TEST(SceneBar, ALayerChangeWhileANameIsTypedKeepsTheTypedText) {
    BarStage stage(100, 1, 0);
    stage.Rebuild();
    ui::CSceneButton& button = stage.Button(0);
    OnGui([&] {
        kvtest::FocusWindow(button.RenameEdit().Handle());
        pui::SetWindowText(button.RenameEdit().Handle(), "Half typ");
        // The message makes the bar refresh while the field has the focus; a refresh that wrote
        // the project's name back would lose the half-typed text.
        pui::PostMessage(stage.Bar().Handle(), ui::WM_LAYERS_CHANGED, 0, 0);
    });
    kvtest::FlushGuiQueue();
    std::string shown;
    OnGui([&] { shown = button.RenameEdit().GetWindowTextString(); });
    EXPECT_EQ(shown, "Half typ");
}

TEST(SceneBar, RenameWithoutAProjectOrSceneChangesNothing) {
    BarStage stage(100, 2, 0);
    stage.Rebuild();
    ui::CSceneButton& button = stage.Button(1);
    OnGui([&] {
        pui::SetWindowText(button.RenameEdit().Handle(), "Lost");
        // Scene 2 leaves the project but its button stays, so both commands below reach a button
        // whose index has no scene.
        stage.Project().Project().scenes.pop_back();
        ui::SendCommand(button.Handle(), ui::kSceneNameTake, 0, button.RenameEdit().Handle());
        ui::SendCommand(button.Handle(), ui::kSceneNameDrop, 0, button.RenameEdit().Handle());
    });
    // From here the core has no project at all, which is a different case from a missing scene.
    stage.Project().SetNoProject(true);
    OnGui([&] {
        ui::SendCommand(stage.Button(0).Handle(), ui::kSceneNameTake, 0, stage.Button(0).RenameEdit().Handle());
        stage.Bar().UpdateScenes();
    });
    // The project is given back so that its first scene can be read; its name must have stayed as
    // it was.
    stage.Project().SetNoProject(false);
    OnGui([&] { EXPECT_EQ(stage.Project().Project().GetScene(0)->name, "Scene 1"); });
    EXPECT_EQ(stage.CountOf(CMD_PROJECT_CHANGED), 0u);
    // Without a project there is no scene: every button goes.
    EXPECT_TRUE(stage.Bar().Buttons().empty());
}

TEST(SceneBar, InactiveScenesGetThumbnailsAndASceneWithoutVideoShowsTheMediaPicture) {
    BarStage stage(100, 3, 0);
    stage.Project().SetVideo(0, false);
    stage.Project().SetVideo(1, true);
    stage.Project().SetVideo(2, false);
    // Scene 3's old thumbnail is corrupt; a request for a scene without video deletes it.
    const auto stale = stage.Project().ThumbnailOf(kvtest::SceneUuid(3));
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // before the rebuild asks for thumbnails.
    std::ofstream(stale) << "not a picture";
    stage.Rebuild();
    // The thumbnail is written and loaded after the rebuild has returned, so the pane's colour is
    // polled.
    ASSERT_TRUE(kvtest::WaitUntil([&] { return PictureCentre(stage.Button(1)) == kvtest::kThumbnailRgb; }))
        << std::hex << PictureCentre(stage.Button(1));
    EXPECT_FALSE(std::filesystem::exists(stale));
    // The active scene without video: no live window, the media picture on light grey.
    EXPECT_FALSE(stage.Visible(stage.Button(0).Pane().LiveWindow()));
    for (const size_t i : {0u, 2u}) {
        EXPECT_EQ(PictureCorner(stage.Button(i)), 0xF5F5F5u) << i;
        EXPECT_NE(PictureCentre(stage.Button(i)), 0xF5F5F5u) << i;  // the icon
        EXPECT_NE(PictureCentre(stage.Button(i)), kvtest::kThumbnailRgb) << i;
    }
    // Only inactive scenes were asked for.
    std::vector<std::string> asked;
    for (const auto& call : stage.Core().Calls())
        if (call.code == CMD_UPDATE_SCENE_THUMBNAIL)
            asked.push_back(std::any_cast<SceneThumbnailRequest>(call.record).sceneId);
    // A scene may be asked for more than once and in any order, so the list is reduced to the
    // distinct ids. Scene 1 is active and must not be among them.
    std::sort(asked.begin(), asked.end());
    asked.erase(std::unique(asked.begin(), asked.end()), asked.end());
    EXPECT_EQ(asked, (std::vector<std::string>{kvtest::SceneUuid(2), kvtest::SceneUuid(3)}));
}

TEST(SceneBar, AThumbnailMessageForAnotherOrAGoneSceneChangesNothing) {
    BarStage stage(100, 2, 0);
    stage.Rebuild();
    ui::CSceneButton& button = stage.Button(1);
    const uint32_t before = PictureCentre(button);
    // Another scene's file, written and announced to this pane.
    const auto other = stage.Project().ThumbnailOf(kvtest::SceneUuid(1));
    // Plain red would show at once in the middle of the pane if the pane took a file that is not
    // its own.
    QImage red(64, 48, QImage::Format_RGB32);
    red.fill(Qt::red);
    red.save(QString::fromStdString(other.string()), "PNG");
    OnGui([&] {
        // The message owns the string, because the sender has moved on by the time it is handled.
        pui::PostMessageOwned(button.Pane().Handle(), ui::WM_THUMBNAIL_READY, 0,
                              std::make_unique<std::string>(other.string()));
    });
    kvtest::FlushGuiQueue();
    EXPECT_EQ(PictureCentre(button), before);
    // A scene deleted before its thumbnail arrives: the pane is gone with its button.
    const pui::WindowHandle gone = button.Pane().Handle();
    OnGui([&] {
        stage.Project().Project().scenes.pop_back();
        stage.Bar().UpdateScenes();
        pui::PostMessageOwned(gone, ui::WM_THUMBNAIL_READY, 0, std::make_unique<std::string>(other.string()));
    });
    kvtest::FlushGuiQueue();
    EXPECT_EQ(stage.Bar().Buttons().size(), 1u);
}

TEST(SceneBar, TwoStaleMessagesWithinFiveSecondsArmTheFourSecondTimer) {
    BarStage stage(100, 2, 0);
    stage.Project().SetVideo(0, true);
    stage.Rebuild();
    // The flush makes the bar handle the message before the helper returns, so the count can be
    // read right after it.
    const auto stale = [&] {
        OnGui([&] { pui::PostMessage(stage.Bar().Handle(), ui::WM_SCENE_THUMBNAIL_STALE, 0, 0); });
        kvtest::FlushGuiQueue();
    };
    // The rebuild may have asked for the inactive scene already, so the test counts from here.
    const size_t start = stage.CountOf(CMD_UPDATE_SCENE_THUMBNAIL);
    stale();
    EXPECT_EQ(stage.CountOf(CMD_UPDATE_SCENE_THUMBNAIL), start + 1);  // at once
    // 2000 ms after the first request lies inside the five seconds, so this message must not ask
    // again at once.
    stage.Clock().AdvanceMs(2000);
    stale();
    EXPECT_EQ(stage.CountOf(CMD_UPDATE_SCENE_THUMBNAIL), start + 1);  // only the timer is armed
    // The manual clock is not moved here, so the timer fires by real time and the test has to wait
    // for it.
    EXPECT_TRUE(kvtest::WaitUntil([&] { return stage.CountOf(CMD_UPDATE_SCENE_THUMBNAIL) == start + 2; }));
    kvtest::FlushGuiQueue();  // the timer's handler notes the request's time after the request
    // The quiet time runs from the timer's request, which was noted at 2000 ms on this clock, so
    // 5000 ms more reach the limit.
    stage.Clock().AdvanceMs(5000);
    stale();
    EXPECT_EQ(stage.CountOf(CMD_UPDATE_SCENE_THUMBNAIL), start + 3);  // quiet long enough: at once
    // The requests name the active scene, its pane and the pane's size.
    SceneThumbnailRequest last;
    // The loop keeps overwriting the record, so the latest request is the one checked.
    for (const auto& call : stage.Core().Calls())
        if (call.code == CMD_UPDATE_SCENE_THUMBNAIL) last = std::any_cast<SceneThumbnailRequest>(call.record);
    EXPECT_EQ(last.sceneId, kvtest::SceneUuid(1));
    EXPECT_EQ(last.window, stage.Button(0).Pane().Handle());
    EXPECT_EQ(last.width, 96);
    EXPECT_EQ(last.height, 88);
}

TEST(SceneBar, TheTrashButtonShowsOnHoverAndStaysAwayForThreeMovesAfterHiding) {
    BarStage stage(100, 1, 0);
    stage.Rebuild();
    ui::CSceneButton& button = stage.Button(0);
    EXPECT_FALSE(stage.Visible(button.TrashButton()));
    OnGui([&] { kvtest::MouseMove(button.Handle(), {50, 50}); });
    EXPECT_TRUE(stage.Visible(button.TrashButton()));
    // Over the picture, not under it: its left edge shows its own dark ground.
    pui::Rect trash;
    OnGui([&] { trash = pui::GetWindowBounds(button.TrashButton().Handle()).value(); });
    // The button is grabbed together with its children, so the pixel tells which window lies on
    // top; visibility alone would not.
    const QImage seen = kvtest::GrabWindow(button.Handle());
    EXPECT_EQ(kvtest::PixelRgb(seen, trash.x + 2, trash.y + trash.height / 2), 0x191919u);
    // The pointer is not over the trash button: it goes within 1.5 s.
    EXPECT_TRUE(kvtest::WaitUntil([&] { return !stage.Visible(button.TrashButton()); }));
    // The moves to y 50, 51 and 52 are swallowed after the hiding, and the fourth move, to 60,
    // shows the trash button again.
    for (int i = 0; i < 3; ++i) {
        OnGui([&] { kvtest::MouseMove(button.Handle(), {50, 50 + i}); });
        EXPECT_FALSE(stage.Visible(button.TrashButton())) << i;
    }
    OnGui([&] { kvtest::MouseMove(button.Handle(), {50, 60}); });
    EXPECT_TRUE(stage.Visible(button.TrashButton()));
}

}  // namespace
