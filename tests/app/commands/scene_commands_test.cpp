// Adding, deleting and activating scenes with real compositor contexts, a main window that keeps
// what is posted to it, the test plug-ins journaling what they are told, and thumbnail files in
// the test's own user data folder.
#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "app_fixture.h"
#include "plugin_journal.h"
#include "audio/audio_context.h"
#include "base/app_folders.h"
#include "base/protocol/codes.h"
#include "base/protocol/private_messages.h"
#include "base/scene_thumbnail_request.h"
#include "stand_in_kinds.h"
#include "video/compositor/canvas.h"

using namespace kestrava;
namespace fs = std::filesystem;

namespace {

// Adds, deletes and activates scenes and checks the project's scene list, the capture contexts,
// the messages to the main window and what the plug-ins were told. The active index changes within
// the action, but a context starts and stops on the canvas thread, so tests wait for it through
// BecomesActive or OnlyTheActiveSceneEndsActive. Notices come after a timer delay that the test
// advances itself. Messages and journal lines are taken when read, so setup has to drain them
// before the step under test.
struct SceneCommandsFixture : kvtest::StandInKinds, kvtest::AppFixture {
    SceneCommandsFixture() {
        journal.LoadPlugins(*app);
    }
    ~SceneCommandsFixture() override {
        // Sources go before the plug-ins are unloaded, so that no plug-in source outlives its
        // plug-in.
        for (const auto& scene : Project().scenes) scene->videoContext->clearSources();
        app->Plugins().unloadAll();
        // The environment belongs to the whole process, so the variable would otherwise still be
        // set for later tests.
        unsetenv("KV_PLUGIN_JOURNAL");
    }

    // The canvas thread completes an activation's transition.
    bool BecomesActive(int32_t index, bool active = true) {
        return kvtest::WaitUntil([&] { return Project().scenes[index]->videoContext->isActive() == active; });
    }
    int32_t SceneCount() { return static_cast<int32_t>(Project().scenes.size()); }
    std::string ActiveName() { return Project().GetActiveScene()->name; }
    void AddScene() { EXPECT_EQ(Action(ACTION_ADD_SCENE, nullptr), 0); }
    void Activate(int32_t index) { Action(ACTION_ACTIVATE_SCENE, &index); }
    void Delete(int32_t index) { Action(ACTION_DELETE_SCENE, &index); }
    // What reached the main window once the notice's delay has passed.
    std::vector<kvtest::NullAppView::Posted> Notices() {
        // Taking without advancing would miss a notice that is still waiting for its delay.
        timers.Advance(100);
        return appView.Take();
    }
    // The scene's thumbnail file, written now.
    fs::path Thumbnail(int32_t index) {
        const fs::path path = fs::path(GetUserDataFolder()) / "thumbnails/scenes" / (Project().scenes[index]->id + ".png");
        fs::create_directories(path.parent_path());
        // Not a real image: the tests only ask whether the file exists.
        std::ofstream(path) << "png";
        return path;
    }
    SourceDesc AddPluginSource() {
        SourceDesc record;
        record.kind = kSourceImagePlugin;
        record.name = "Test plugin";
        record.properties["external_id"] = {"test-plugin-id"};
        Action(ACTION_ADD_PLUGIN_SOURCE, &record);
        // The action has filled in the id by now, and tests use it to recognise the source's
        // journal lines.
        return record;
    }
    // Journal lines that start with the call's name, taken (later calls see only newer lines).
    std::vector<std::string> TakeCalls(const std::string& call) {
        // journalRead is both where reading starts and where the new end is stored, so a repeated
        // call returns only later lines.
        return journal.Calls(call, journalRead, &journalRead);
    }

    // home belongs to a base, which is built before the members, so the path is ready here.
    kvtest::PluginJournal journal{home.Root() / "plugin-journal"};
    size_t journalRead = 0;
};

TEST_F(SceneCommandsFixture, ANewSceneTakesTheStoredCanvasSizeOrTheDefault) {
    struct Case {
        const char* stored;  // null: no such option
        // The rows show what the parser accepts: a leading space and trailing text do no harm, as
        // " 640x480 pixels" gives 640 by 480. A missing number, a zero, a negative or a far too
        // large size gives 1280 by 720.
        vcapture::CanvasSize canvas;
    } const cases[] = {
        {nullptr, {1280, 720}}, {"", {1280, 720}},          {"1920x1080", {1920, 1080}}, {" 640x480 pixels", {640, 480}},
        {"wide", {1280, 720}},  {"1920x", {1280, 720}},      {"0x0", {1280, 720}},        {"-640x480", {1280, 720}},
        {"99999x99999", {1280, 720}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(none)");
        // Erasing first keeps a missing option apart from an empty one, and stops the previous
        // row's value from carrying over.
        app->Options().values.erase("canvas_res");
        if (c.stored) app->Options().ValueRef("canvas_res") = c.stored;
        const int32_t previous = Project().GetActiveSceneIndex();
        // Adding a scene sets this flag, so it is lowered for each row to show that this row's add
        // raised it.
        Project().changed = false;
        AddScene();
        const int32_t added = SceneCount() - 1;
        EXPECT_EQ(Project().GetActiveSceneIndex(), added);
        EXPECT_EQ(Canvas().getSize(), c.canvas);
        EXPECT_EQ(ActiveName(), "Scene " + std::to_string(added + 1));
        EXPECT_TRUE(BecomesActive(added));
        EXPECT_EQ(ActiveContext().getRenderers()->size(), 1) << "its memory renderer";
        EXPECT_TRUE(Project().changed);
        const auto notices = Notices();
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_EQ(notices[0].message, ui::WM_SCENE_ACTIVATED);
        EXPECT_EQ(notices[0].wParam, static_cast<uintptr_t>(added));
        // The notice carries the new index in wParam and the one active before in lParam.
        EXPECT_EQ(notices[0].lParam, previous);
    }
    // A size that cannot be used falls back silently, without a message box.
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(SceneCommandsFixture, DeletingKeepsTheActiveSceneOrTakesItsNeighbour) {
    struct Case {
        int32_t active, deleted;
        const char* nowActive;
        // A notice is due when either the active scene or its index changes. Deleting A under C
        // moves C from 2 to 1, and deleting A while active keeps index 0 but puts B there. With B
        // active and D deleted neither changes.
        bool notice;
    } const cases[] = {
        {2, 0, "Scene 3", true},   // C active, A deleted: C, one place lower
        {2, 2, "Scene 4", true},   // C deleted: D moves into its place
        {3, 3, "Scene 3", true},   // D deleted: C
        {1, 3, "Scene 2", false},  // a later scene deleted: B stays, nothing to tell
        {0, 0, "Scene 2", true},   // the first deleted while active: B
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.active) + " " + std::to_string(c.deleted));
        while (SceneCount() > 1) Delete(SceneCount() - 1);
        // The scene left over may be another one: after the first row it is "Scene 2". New scenes
        // are numbered by their place, so renaming it gives every row the names 1 to 4 again.
        Project().scenes[0]->name = "Scene 1";
        // Each transition completes before the next, as between a user's clicks.
        for (int i = 0; i < 3; ++i) {
            AddScene();
            ASSERT_TRUE(BecomesActive(SceneCount() - 1));
        }
        Activate(c.active);
        ASSERT_TRUE(BecomesActive(c.active));
        // Drained on both sides of the delay, so that messages already posted and notices still
        // waiting from the setup are not counted as the deletion's.
        appView.Take();
        timers.Advance(100);
        appView.Take();
        const fs::path thumbnail = Thumbnail(c.deleted);
        // Another scene's file, which must survive. It is scene 0's unless scene 0 is the one
        // deleted.
        const fs::path kept = Thumbnail(c.deleted == 0 ? 1 : 0);
        // Copied now because the scene cannot be asked for its id once it is gone.
        const std::string deletedId = Project().scenes[c.deleted]->id;

        Delete(c.deleted);
        ASSERT_EQ(SceneCount(), 3);
        EXPECT_EQ(Project().FindScene(deletedId), nullptr);
        EXPECT_EQ(ActiveName(), c.nowActive);
        // Waits for each scene in turn: the one at the active index must be running and the others
        // stopped.
        for (int32_t i = 0; i < SceneCount(); ++i)
            EXPECT_TRUE(BecomesActive(i, i == Project().GetActiveSceneIndex())) << i;
        EXPECT_EQ(Notices().size(), c.notice ? 1u : 0u);
        // The file may go some time after the action returns, hence the wait. The other file is
        // checked only afterwards, when a wrong deletion has had time to show.
        EXPECT_TRUE(kvtest::WaitUntil([&] { return !fs::exists(thumbnail); }));
        EXPECT_TRUE(fs::exists(kept));
        fs::remove(kept);
    }
}

TEST_F(SceneCommandsFixture, DeletingTheOnlySceneEmptiesItAndDeletesItsThumbnail) {
    AddPluginSource();
    SourceDesc systemAudio;
    systemAudio.kind = kSourceSystemAudio;
    systemAudio.name = "System Audio";
    Action(ACTION_ADD_AUDIO_INPUT, &systemAudio);
    ASSERT_EQ(ActiveContext().getSources()->size(), 1);
    ASSERT_EQ(app->GetActiveAudioContext()->getSources()->size(), 1);
    // Both ids are copied first, since the source is destroyed by the deletion.
    const std::string sceneId = Project().scenes[0]->id;
    const std::string sourceId = ActiveContext().getSources()->at(0)->getId();
    const fs::path thumbnail = Thumbnail(0);
    appView.Take();
    TakeCalls("closeSource");

    Delete(0);
    ASSERT_EQ(SceneCount(), 1);
    // The same id shows that the scene was emptied in place and not replaced by a new one.
    EXPECT_EQ(Project().scenes[0]->id, sceneId);
    EXPECT_EQ(Project().GetActiveSceneIndex(), 0);
    EXPECT_EQ(ActiveContext().getSources()->size(), 0);
    EXPECT_EQ(app->GetActiveAudioContext()->getSources()->size(), 0);
    EXPECT_TRUE(kvtest::WaitUntil([&] { return !fs::exists(thumbnail); }));
    // The same scene stays active at the same index, so there is nothing to tell the window.
    EXPECT_TRUE(Notices().empty());
    const std::string close = "closeSource " + sourceId;
    // Closing the one video source gives two journal lines in this order, differing only in the
    // name at the end.
    EXPECT_EQ(TakeCalls("closeSource"), (std::vector<std::string>{close + " Test plugin", close + " Web"}));
}

TEST_F(SceneCommandsFixture, AnIndexNamingNoSceneChangesNothing) {
    AddPluginSource();
    AddScene();
    Activate(0);
    Notices();
    const fs::path thumbnail = Thumbnail(0);
    TakeCalls("pauseSource");
    // With two scenes the valid indices are 0 and 1, so these lie just below, just past and well
    // past the range.
    for (int32_t index : {-1, 2, 7}) {
        SCOPED_TRACE(index);
        Activate(index);
        Delete(index);
        EXPECT_EQ(SceneCount(), 2);
        EXPECT_EQ(Project().GetActiveSceneIndex(), 0);
        EXPECT_EQ(ActiveContext().getSources()->size(), 1);
        EXPECT_TRUE(Notices().empty());
        EXPECT_TRUE(TakeCalls("pauseSource").empty());
    }
    // The only scene is emptied only when the index names it.
    Delete(1);
    ASSERT_EQ(SceneCount(), 1);
    // Index 1 named the second scene a moment ago and names none now. The remaining scene must
    // keep its source and thumbnail, although deleting index 0 here would empty it.
    Delete(1);
    EXPECT_EQ(ActiveContext().getSources()->size(), 1);
    EXPECT_TRUE(fs::exists(thumbnail));
}

TEST_F(SceneCommandsFixture, ActivationPausesOtherScenesPluginSourcesAndRepeatingItTellsNobody) {
    const SourceDesc first = AddPluginSource();
    AddScene();  // scene 2 becomes active: the first scene's plug-in source pauses
    // The number after the id is 1 for a pause and 0 for a resume.
    const std::string pause = "pauseSource " + first.id + " 1", resume = "pauseSource " + first.id + " 0";
    EXPECT_EQ(TakeCalls("pauseSource"), (std::vector<std::string>{pause + " Test plugin", pause + " Web"}));
    Notices();

    Activate(0);
    EXPECT_EQ(TakeCalls("pauseSource"), (std::vector<std::string>{resume + " Test plugin", resume + " Web"}));
    const auto notices = Notices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].wParam, 0u);
    EXPECT_EQ(notices[0].lParam, 1);

    Activate(0);
    EXPECT_TRUE(TakeCalls("pauseSource").empty());
    EXPECT_TRUE(Notices().empty());
    EXPECT_TRUE(Project().changed) << "the action marks the project all the same";
}

TEST_F(SceneCommandsFixture, WithoutAMainWindowActivationStillHappens) {
    appView.hasMainWindow = false;
    AddScene();
    Activate(0);
    EXPECT_EQ(Project().GetActiveSceneIndex(), 0);
    // Both contexts are checked, because the change is complete only when the old scene has
    // stopped as well as the new one started.
    EXPECT_TRUE(BecomesActive(0));
    EXPECT_TRUE(BecomesActive(1, false));
    EXPECT_TRUE(Notices().empty());
}

// Once the canvas thread has carried out every change: the indices of the active scenes, or
// nothing while a scene is still starting or stopping.
std::optional<std::vector<int32_t>> SettledActiveScenes(CProject& project) {
    std::vector<int32_t> active;
    for (size_t i = 0; i < project.scenes.size(); ++i) {
        vcapture::ICaptureContext* context = CaptureContextOf(project.scenes[i]->videoContext);
        // One unsettled scene makes the whole answer nothing instead of a partial list, so a
        // caller can tell "not yet" from an empty list, which means that no scene is active.
        if (context->isStarting() || context->isStopping()) return std::nullopt;
        if (context->isActive()) active.push_back(static_cast<int32_t>(i));
    }
    return active;
}

// Exactly the project's active scene, once nothing is starting or stopping any more.
testing::AssertionResult OnlyTheActiveSceneEndsActive(CProject& project) {
    std::optional<std::vector<int32_t>> active;
    // The assignment keeps the last sample for the messages below, and the result of the wait is
    // left unused for that reason. A single settled scene ends the wait even if it is the wrong
    // one; the comparison with the project's index then reports it.
    kvtest::WaitUntil([&] { return (active = SettledActiveScenes(project)) && active->size() == 1; });
    if (!active) return testing::AssertionFailure() << "a scene is still starting or stopping";
    if (*active == std::vector<int32_t>{project.GetActiveSceneIndex()}) return testing::AssertionSuccess();
    testing::AssertionResult failure = testing::AssertionFailure();
    failure << "active index " << project.GetActiveSceneIndex() << ", active scenes:";
    for (int32_t index : *active) failure << " " << index;
    return failure;
}

TEST_F(SceneCommandsFixture, ClicksFasterThanTheSceneChangeLeaveOnlyTheLastChosenSceneActive) {
    // A source in each scene, so that every change is a transition the canvas thread carries out
    // over several frames.
    for (int i = 0; i < 3; ++i) {
        // The first round uses the scene the project already has, so three scenes result, with the
        // last one active.
        if (i > 0) AddScene();
        AddPluginSource();
    }
    // Each sequence starts where the one before ended. The second therefore begins with a click on
    // scene 1, already active, and the third leaves scene 2 and returns to it while the changes
    // may still be under way.
    const std::vector<int32_t> sequences[] = {{0, 1}, {1, 2, 0}, {2, 0, 2}, {0, 1, 0, 1, 2}};
    for (const auto& clicks : sequences) {
        ASSERT_TRUE(OnlyTheActiveSceneEndsActive(Project()));
        SCOPED_TRACE(testing::PrintToString(clicks));
        // No waiting between the clicks, so a new change can arrive before the canvas thread has
        // finished the last.
        for (int32_t index : clicks) Activate(index);
        EXPECT_EQ(Project().GetActiveSceneIndex(), clicks.back());
        EXPECT_TRUE(OnlyTheActiveSceneEndsActive(Project()));
    }
}

TEST_F(SceneCommandsFixture, ActivatingDeletingAndAddingFromTwoThreadsLeaveExactlyOneSceneActive) {
    AddPluginSource();
    AddScene();
    AddPluginSource();
    std::atomic<bool> go{false};
    // Both threads spin on go, so that neither gets through its 150 steps before the other has
    // started.
    const auto hammer = [&](unsigned seed) {
        while (!go) std::this_thread::yield();
        for (int i = 0; i < 150; ++i) {
            // Fixed seeds give each thread the same picks in every run, though not the same
            // interleaving. Unsigned arithmetic wraps, so the overflow is well defined.
            seed = seed * 1103515245u + 12345u;
            // Picks run from 0 to 3 while the number of scenes keeps changing, so some name no
            // scene and must be ignored.
            const int32_t pick = static_cast<int32_t>((seed >> 16) % 4);
            // Of the eight values one adds, one deletes and six activate, so most steps compete
            // over which scene is active.
            switch ((seed >> 8) % 8) {
            case 0: app->AddScene(); break;
            case 1: app->DeleteScene(pick); break;
            default: app->ActivateScene(pick); break;
            }
        }
    };
    std::thread first(hammer, 1u), second(hammer, 2u);
    go = true;
    first.join();
    second.join();
    // The scene list is read only after both threads have ended. At least one scene must remain,
    // since deleting the only one just empties it.
    ASSERT_GE(SceneCount(), 1);
    EXPECT_TRUE(OnlyTheActiveSceneEndsActive(Project()));
}

TEST_F(SceneCommandsFixture, OnlyAUuidShapedSceneIdHasAThumbnailPath) {
    const std::string folder = GetUserDataFolder() + "/thumbnails/scenes/";
    // The id becomes part of a file path, so it must have the exact shape: 36 characters,
    // hexadecimal digits in either case and hyphens in their places. An id such as
    // "../../../.bashrc" would otherwise lead out of the folder.
    struct Case {
        std::string id;
        bool path;
    } const cases[] = {
        {"0f8fad5b-d9cb-469f-a165-70867728950e", true},
        {"0F8FAD5B-D9CB-469F-A165-70867728950E", true},
        {"", false},
        {"../../../.bashrc", false},
        {"0f8fad5b-d9cb-469f-a165-70867728950", false},    // 35 characters
        {"0f8fad5b-d9cb-469f-a165-70867728950e0", false},  // 37
        {"0f8fad5b/d9cb-469f-a165-70867728950e", false},
        {"0f8fad5g-d9cb-469f-a165-70867728950e", false},
    };
    for (const Case& c : cases) {
        SceneThumbnailRequest request;
        request.sceneId = c.id;
        // Filled beforehand, so a refused id passes only if the command really empties the path.
        request.path = "left over";
        // The command answers 1 for a refused id as well; only the empty path tells the caller.
        EXPECT_EQ(Command(CMD_GET_SCENE_THUMBNAIL_PATH, &request), 1);
        EXPECT_EQ(request.path, c.path ? folder + c.id + ".png" : "") << c.id;
    }
    EXPECT_FALSE(fs::exists(folder)) << "the folder is not made";
}

}  // namespace
