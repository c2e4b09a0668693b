/*
 * Checks a project and its file: default content, saving and loading, backups, refused and damaged
 * files, change tracking, and the lists a project holds. The tests use real files in a scratch
 * folder, fake scene contexts and a clock moved by hand. Load ends in one of three ways: true,
 * false for a missing or refused file, or an exception for content that cannot be read. Several
 * tests turn on the project's path, since an empty path keeps a later save from overwriting a file
 * that was refused or damaged.
 */
#include "project/project.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "audio/audio_context.h"
#include "base/kv_except.h"
#include "broadcast/preset_store.h"
#include "scene_fakes.h"
#include "test_support.h"

namespace fs = std::filesystem;
using kestrava::CScene;

namespace {

class ProjectTest : public kvtest::ScratchTest {
protected:
    std::string DefaultPath() const { return (DataFolder() / "default.xml").string(); }
    // Attributes and body go in unescaped, so the caller must pass finished XML. With a non-empty
    // body the result has no line break before the closing tag.
    static std::string ProjectFile(const char* root, const char* attributes, const char* body = "") {
        return std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<") + root + " " + attributes + ">" + body +
               "</" + root + ">\n";
    }
    static StreamChannel Channel(const char* name, const char* key) {
        StreamChannel c;
        c.displayName = name;
        c.url = "rtmp://127.0.0.1/live";
        c.streamKey = key;
        // Built from the name, so a test knows the values to expect: channel "One" has the
        // password "pw-of-One" and the token "tok-of-One".
        c.password = "pw-of-" + std::string(name);
        c.token = "tok-of-" + std::string(name);
        return c;
    }

    // The fakes belong to the fixture and so outlive the projects, which are locals of the tests.
    // Their recorded calls can still be read after a scene is deleted.
    kvtest::SceneFakes fakes_;
    // The clock counts nanoseconds, so it starts at 1000 ms and moves only when a test moves it.
    platform::sys::ManualClock clock_{int64_t{1000} * 1000000};
};

}  // namespace

TEST_F(ProjectTest, DefaultProjectSavesAndReloads) {
    NameRestreamPreset();  // as once any channel record exists: the restream preset is the default one
    CProject project(clock_);
    EXPECT_EQ(project.name, "My Project");
    ASSERT_EQ(project.scenes.size(), 1u);
    EXPECT_EQ(project.scenes[0]->name, "Scene 1");
    EXPECT_EQ(project.scenes[0]->id.size(), 36u);
    EXPECT_EQ(project.GetActiveSceneIndex(), 0);
    EXPECT_EQ(project.GetPath(), DefaultPath());
    EXPECT_TRUE(project.Save(false, std::nullopt));
    EXPECT_TRUE(Logged("Saving project file \"" + DefaultPath() + "\""));
    EXPECT_FALSE(Logged("Failed to save project backup file: \"" + DefaultPath() + "\""))
        << "a first save has nothing to back up";
    EXPECT_FALSE(fs::exists(DefaultPath() + "~.backup"));
    // The scene with its empty canvas and audio context; providers are always written, "presets" is
    // empty with only the built-in presets.
    EXPECT_EQ(kvtest::ReadFile(DefaultPath()),
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<project name=\"My Project\" ver=\"1.4\">\n"
              "  <scenes>\n    <scene name=\"Scene 1\" id=\"" + project.scenes[0]->id + "\">\n"
              "      <vcontext active=\"0\">\n        <canvas fps=\"30.00\">\n          <size>\n"
              "            <width>1280</width>\n            <height>720</height>\n          </size>\n"
              "        </canvas>\n      </vcontext>\n      <acontext></acontext>\n    </scene>\n  </scenes>\n"
              "  <nproviders></nproviders>\n  <presets></presets>\n</project>\n");

    CProject again(clock_);
    // Differs from the name in the file, so the check after the load shows that the name was
    // really replaced.
    again.name = "changed";
    EXPECT_TRUE(again.Load(DefaultPath()));
    EXPECT_EQ(again.name, "My Project");
    EXPECT_EQ(again.scenes.size(), 1u);
    EXPECT_EQ(again.GetPath(), DefaultPath());
    EXPECT_FALSE(again.changed);
}

TEST_F(ProjectTest, ChannelsAndRecentsRoundTripWithoutSecretsInTheFile) {
    CProject project(clock_);
    project.name = "Show & \"Tell\"";
    project.channels = {Channel("One", "key-one-secret"), Channel("Two", "key-two-secret")};
    // New entries go to the front, so pages 0, 1 and 2 end up as 2, 1, 0.
    for (int i = 0; i < 3; ++i) project.AddRecent(CProject::kRecentPages, "https://page/" + std::to_string(i));
    project.AddRecent(CProject::kRecentCameras, "rtsp://cam");
    const std::string file = (dir_ / "show.xml").string();
    ASSERT_TRUE(project.Save(false, file));
    const std::string text = kvtest::ReadFile(file);
    // The values must not appear as plain text, yet the load below brings them back, so they have
    // to be kept in another form or place.
    for (const char* secret : {"key-one-secret", "pw-of-One", "tok-of-Two"}) EXPECT_EQ(text.find(secret), std::string::npos);
    EXPECT_NE(text.find("  <recents>\n    <browsers>\n      <strings>\n        <string>https://page/2</string>"),
              std::string::npos);

    CProject loaded(clock_);
    ASSERT_TRUE(loaded.Load(file));
    EXPECT_EQ(loaded.name, "Show & \"Tell\"");
    ASSERT_EQ(loaded.channels.size(), 2u);
    EXPECT_EQ(loaded.channels[1].streamKey, "key-two-secret");
    EXPECT_EQ(loaded.channels[0].password, "pw-of-One");
    EXPECT_EQ(loaded.channels[1].token, "tok-of-Two");
    // The load keeps the order of the file. Passing the entries through AddRecent one by one would
    // reverse them.
    EXPECT_EQ(loaded.recentPages, (std::vector<std::string>{"https://page/2", "https://page/1", "https://page/0"}));
    EXPECT_EQ(loaded.recentCameras, std::vector<std::string>{"rtsp://cam"});
}

TEST_F(ProjectTest, RecentListsFromAFileAreNotCut) {
    std::string strings;
    // 25 entries are more than the 20 that AddRecent keeps, so this fails if the reader ever
    // starts to use the same limit.
    for (int i = 0; i < 25; ++i) strings += "<string>rtsp://cam/" + std::to_string(i) + "</string>";
    const std::string file = (dir_ / "recents.xml").string();
    kvtest::WriteFile(file, ProjectFile("project", "ver=\"1.4\"",
                                        ("<recents><other/><ipcams><strings>" + strings + "</strings></ipcams></recents>").c_str()));
    CProject project(clock_);
    ASSERT_TRUE(project.Load(file));
    EXPECT_EQ(project.recentCameras.size(), 25u);
    EXPECT_TRUE(project.recentPages.empty());
}

TEST_F(ProjectTest, BackupIsRestoredWhenOnlyItExists) {
    const std::string file = (dir_ / "p.xml").string();
    // Only the backup exists, so the load has to put it back under the project's own name before
    // reading. Afterwards the file is there and the backup is gone.
    kvtest::WriteFile(file + "~.backup", ProjectFile("project", "name=\"From Backup\" ver=\"1.4\""));
    CProject project(clock_);
    EXPECT_TRUE(project.Load(file));
    EXPECT_EQ(project.name, "From Backup");
    EXPECT_TRUE(Logged("The project file was saved with errors. Restoring from from backup \"" + file + "~.backup\""));
    EXPECT_TRUE(fs::exists(file));
    EXPECT_FALSE(fs::exists(file + "~.backup"));
}

TEST_F(ProjectTest, MissingFileChangesNothing) {
    CProject project(clock_);
    // Comparing the scene's address shows that the failed load did not rebuild the scenes, which a
    // comparison of names would miss.
    CScene* scene = project.GetScene(0);
    EXPECT_FALSE(project.Load((dir_ / "none.xml").string()));
    EXPECT_TRUE(Logged("Project file \"" + (dir_ / "none.xml").string() + "\" no found"));
    EXPECT_EQ(project.GetScene(0), scene);
    EXPECT_EQ(project.GetPath(), DefaultPath());
    EXPECT_FALSE(project.Load(std::nullopt));
}

TEST_F(ProjectTest, FileOfAnotherVersionIsRefusedAndNeverOverwritten) {
    // The second case has no version at all and is treated like a wrong one.
    for (const char* attributes : {"name=\"Old One\" ver=\"1.3\"", "name=\"Old One\""}) {
        const std::string file = (dir_ / "old.xml").string();
        kvtest::WriteFile(file, ProjectFile("project", attributes, "<streams><stream name=\"x\"/></streams>"));
        const std::string before = kvtest::ReadFile(file);
        CProject project(clock_);
        project.channels.push_back(Channel("kept?", "k"));
        EXPECT_FALSE(project.Load(file));
        // A refused version still resets the project: the channel added above is gone and one
        // default scene is left. Only the name is taken from the file, and its stream is not.
        ASSERT_EQ(project.scenes.size(), 1u);
        EXPECT_EQ(project.scenes[0]->name, "Scene 1");
        EXPECT_EQ(project.name, "Old One");
        EXPECT_TRUE(project.channels.empty());
        EXPECT_NE(project.refusal.find("\"" + file + "\" has version"), std::string::npos) << project.refusal;
        // An edit well after the load marks the project but asks for no autosave: it has no file.
        clock_.AdvanceMs(5000);
        EXPECT_FALSE(project.MarkChanged(true));
        EXPECT_TRUE(project.changed);
        clock_.AdvanceMs(4000);
        EXPECT_FALSE(project.Save(true, std::nullopt));
        EXPECT_TRUE(Logged("Failed to save project file: Failed to open project file for writing: \"\"."));
        // A failed save must not clear the mark, or the edit would no longer count as unsaved.
        EXPECT_TRUE(project.changed);
        EXPECT_EQ(kvtest::ReadFile(file), before);
        // The user's own choice of file saves it.
        const std::string chosen = (dir_ / "chosen.xml").string();
        EXPECT_TRUE(project.SaveAs(chosen));
        EXPECT_EQ(project.GetPath(), chosen);
        EXPECT_EQ(kvtest::ReadFile(file), before);
        // A load that succeeds also clears the refusal text left by the earlier one.
        EXPECT_TRUE(project.Load(chosen));
        EXPECT_EQ(project.refusal, "");
    }
}

TEST_F(ProjectTest, FileWithAnotherRootLeavesTheProjectAlone) {
    const std::string file = (dir_ / "options.xml").string();
    kvtest::WriteFile(file, ProjectFile("options", "ver=\"1.4\""));
    CProject project(clock_);
    // Unlike a file of another version, a file with another root is refused before anything is
    // reset, so scene, name and path must all stay the same.
    CScene* scene = project.GetScene(0);
    project.name = "Mine";
    EXPECT_FALSE(project.Load(file));
    EXPECT_EQ(project.GetScene(0), scene);
    EXPECT_EQ(project.name, "Mine");
    EXPECT_EQ(project.GetPath(), DefaultPath());
    EXPECT_EQ(project.refusal, "The file \"" + file + "\" is not a Kestrava project; it was left as it is.");
    // The project's own file refused: no save goes over it until the user chooses a file.
    project.path = file;
    EXPECT_FALSE(project.Load(file));
    EXPECT_EQ(project.GetPath(), "");
}

TEST_F(ProjectTest, ReaderErrorsResetTheProjectAndReachTheCaller) {
    const std::string file = (dir_ / "bad.xml").string();
    CProject project(clock_);
    // The name is valid and the stream's number is not, so finding "My Project" afterwards shows
    // that values already read were thrown away.
    kvtest::WriteFile(file, ProjectFile("project", "name=\"Bad\" ver=\"1.4\"", "<streams><stream vsw=\"wide\"/></streams>"));
    EXPECT_THROW(project.Load(file), std::invalid_argument);
    EXPECT_EQ(project.name, "My Project");
    EXPECT_EQ(project.scenes.size(), 1u);
    // The path stays because the broken file was not the project's own. In the next step it is,
    // and the path is emptied.
    EXPECT_EQ(project.GetPath(), DefaultPath());
    // A damaged default file is not replaced by the reset project.
    kvtest::WriteFile(DefaultPath(), "<project ver=\"1.4\"><unclosed></project>");
    EXPECT_THROW(project.Load(DefaultPath()), CKVExcept);
    EXPECT_EQ(project.GetPath(), "");
    // The exception must also end the loading state, or the project would still be reported as
    // being loaded.
    EXPECT_EQ(CProject::LoadingProject(), nullptr);
    kvtest::WriteFile(file, "<project ver=\"1.4\"><unclosed></project>");
    EXPECT_THROW(project.Load(file), CKVExcept);
}

TEST_F(ProjectTest, FailedSaveKeepsThePreviousFileAndLeavesNoBackup) {
    CProject project(clock_);
    project.name = "First";
    ASSERT_TRUE(project.Save(false, std::nullopt));
    const std::string before = kvtest::ReadFile(DefaultPath());
    // The control character sits in a channel name, which is written as an attribute, so the
    // failure is logged from WriteAttribute. The file saved before then has to come back from the
    // backup, and the backup must be gone.
    project.channels.push_back(Channel("bell\x07", "k"));
    project.changed = true;
    EXPECT_FALSE(project.Save(true, std::nullopt));
    EXPECT_TRUE(Logged("Auto saving current project file"));
    EXPECT_TRUE(Logged("Failed to save project file: kestrava::CXmlFile::WriteAttribute: 0xC00CEE2B."));
    EXPECT_TRUE(Logged("Restoring project file from backup \"" + DefaultPath() + "~.backup\""));
    EXPECT_EQ(kvtest::ReadFile(DefaultPath()), before);
    EXPECT_FALSE(fs::exists(DefaultPath() + "~.backup"));
    EXPECT_TRUE(project.changed);
}

TEST_F(ProjectTest, SaveAsGivesNewIdsAndAdoptsThePathOnlyOnSuccess) {
    CProject project(clock_);
    project.AddScene(nullptr);
    const std::string id0 = project.scenes[0]->id, id1 = project.scenes[1]->id;
    // The folder does not exist, so the save fails. The path stays as it was, but the scenes have
    // their new ids already: a failed SaveAs does not restore the old ones.
    EXPECT_FALSE(project.SaveAs((dir_ / "missing/x.xml").string()));
    EXPECT_EQ(project.GetPath(), DefaultPath());
    EXPECT_NE(project.scenes[0]->id, id0);
    const std::string file = (dir_ / "as.xml").string();
    EXPECT_TRUE(project.SaveAs(file));
    EXPECT_EQ(project.GetPath(), file);
    EXPECT_NE(project.scenes[1]->id, id1);
    EXPECT_EQ(project.scenes[1]->id.size(), 36u);
    EXPECT_FALSE(fs::exists(file + "~.backup"));
    // Lookup has to follow the new ids. A caller that kept an id from before SaveAs no longer
    // finds its scene.
    EXPECT_EQ(project.FindScene(project.scenes[1]->id), project.scenes[1].get());
    EXPECT_EQ(project.FindScene(id1), nullptr);
}

TEST_F(ProjectTest, ScenesChannelsAndRecentLists) {
    CProject project(clock_);
    // The result is the index of the new scene. The default scene has index 0, so the first added
    // one gets 1, and the names count from 1: index 2 is "Scene 3".
    EXPECT_EQ(project.AddScene(nullptr), 1);
    EXPECT_EQ(project.AddScene(nullptr), 2);
    EXPECT_EQ(project.scenes[2]->name, "Scene 3");
    EXPECT_EQ(project.GetScene(-1), nullptr);
    EXPECT_EQ(project.GetScene(3), nullptr);

    project.channels = {Channel("a", ""), Channel("b", ""), Channel("c", "")};
    // -1 and 3 lie just outside the valid indexes 0 to 2 on either side.
    EXPECT_FALSE(project.RemoveChannel(-1));
    EXPECT_FALSE(project.RemoveChannel(3));
    EXPECT_TRUE(project.RemoveChannel(1));
    ASSERT_EQ(project.channels.size(), 2u);
    EXPECT_EQ(project.channels[1].displayName, "c");

    for (int i = 1; i <= 20; ++i) EXPECT_TRUE(project.AddRecent(CProject::kRecentPages, "p" + std::to_string(i)));
    // An entry already in the list is refused and not moved to the front, so "p20" stays first.
    // Adding "p21" to the full list then drops the oldest entry, "p1", and leaves "p2" at the end.
    EXPECT_FALSE(project.AddRecent(CProject::kRecentPages, "p5"));
    EXPECT_EQ(project.recentPages.front(), "p20");
    EXPECT_TRUE(project.AddRecent(CProject::kRecentPages, "p21"));
    EXPECT_EQ(project.recentPages.size(), 20u);
    EXPECT_EQ(project.recentPages.front(), "p21");
    EXPECT_EQ(project.recentPages.back(), "p2");
    EXPECT_FALSE(project.AddRecent(CProject::kRecentCameras, ""));
    // 2 names neither of the two lists, and an unknown list is refused without an error.
    EXPECT_FALSE(project.AddRecent(2, "x"));
    EXPECT_TRUE(project.recentCameras.empty());
}

TEST_F(ProjectTest, ActivationSwitchesBothContextsOfOneScene) {
    CProject project(clock_);
    project.AddScene(nullptr);
    project.ActivateScene(1);
    EXPECT_EQ(project.GetActiveSceneIndex(), 1);
    EXPECT_FALSE(project.scenes[0]->videoContext->isActive());
    EXPECT_TRUE(project.scenes[1]->videoContext->isActive());
    EXPECT_FALSE(project.scenes[0]->audioContext->isActive());
    EXPECT_TRUE(project.scenes[1]->audioContext->isActive());
    // The order counts: the context gets its size, is switched off, and is switched on last.
    EXPECT_EQ(fakes_.videos[1]->calls, (std::vector<std::string>{"size 1280x720", "off+t", "on+t"}));
    // With two scenes, 2 and -1 are both out of range. They are ignored and do not switch off the
    // active scene.
    project.ActivateScene(2);
    project.ActivateScene(-1);
    EXPECT_EQ(project.GetActiveSceneIndex(), 1);
    EXPECT_EQ(project.GetActiveScene(), project.scenes[1].get());
    project.DeleteScenes();
    EXPECT_EQ(project.GetActiveScene(), nullptr);
    EXPECT_EQ(fakes_.videos[1]->calls.back(), "delete");
    EXPECT_TRUE(Logged("Done deleting scenes"));
}

TEST_F(ProjectTest, ChangesCountOnlyAfterTheQuietTime) {
    const std::string file = (dir_ / "c.xml").string();
    CProject project(clock_);
    ASSERT_TRUE(project.SaveAs(file));
    ASSERT_TRUE(project.Load(file));
    // 2000 ms after the load is still within the quiet time, so the change is not even marked. At
    // 5000 ms, after the next step, it counts.
    clock_.AdvanceMs(2000);
    EXPECT_FALSE(project.MarkChanged(true));
    EXPECT_FALSE(project.changed);
    clock_.AdvanceMs(3000);
    // The argument says whether an autosave is wanted and the result whether to do one now. The
    // change is marked either way, which is why the result is false while the mark is set.
    EXPECT_FALSE(project.MarkChanged(false));
    EXPECT_TRUE(project.changed);
    EXPECT_TRUE(project.MarkChanged(true));
    clock_.AdvanceMs(4000);
    EXPECT_TRUE(project.Save(true, std::nullopt));
    EXPECT_TRUE(Logged("Auto saving current project file"));
    EXPECT_FALSE(project.changed);
    // Tick arithmetic survives the 32-bit wrap.
    clock_.SetNs((int64_t{1} << 32) * 1000000 - 1000 * 1000000);
    project.lastSaveTime = clock_.TickMs();
    clock_.AdvanceMs(4500);
    EXPECT_FALSE(project.MarkChanged(false));
    EXPECT_TRUE(project.changed);
}

// A save killed at any moment leaves a file that loads: the old one or the new one.
TEST_F(ProjectTest, KilledSaveLeavesALoadableProject) {
    // With 400 channels there is enough content to show a file that was cut short. The last
    // channel is checked below for that reason.
    CProject project(clock_);
    for (int i = 0; i < 400; ++i) project.channels.push_back(Channel(("ch" + std::to_string(i)).c_str(), "key"));
    project.name = "v0";
    ASSERT_TRUE(project.Save(false, std::nullopt));
    for (int round = 0; round < 5; ++round) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The loop has no end, so the child never returns into the test runner. It saves again
            // and again until the parent kills it.
            for (int n = 1;; ++n) {
                project.name = "v" + std::to_string(n);
                project.Save(true, std::nullopt);
            }
        }
        // The waits are 5, 16, 27, 38 and 49 ms, so the rounds stop the child at different
        // moments.
        std::this_thread::sleep_for(std::chrono::milliseconds(5 + round * 11));
        // SIGKILL cannot be caught, so the child runs no clean-up code and the files stay as they
        // were at that instant.
        kill(child, SIGKILL);
        // Waits until the child is really gone, so that nothing is still writing when the load
        // begins.
        waitpid(child, nullptr, 0);
        CProject loaded(clock_);
        ASSERT_TRUE(loaded.Load(DefaultPath())) << "round " << round;
        // How many saves finished is not known, so only the first letter of the name can be
        // checked. Both "v0" and any later version will do.
        EXPECT_EQ(loaded.name[0], 'v');
        EXPECT_EQ(loaded.channels.size(), 400u);
        EXPECT_EQ(loaded.channels[399].streamKey, "key");
    }
}
