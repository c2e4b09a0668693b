// The change rule and autosave on the manual clock and UI timers, and save-as failures.
#include <filesystem>

#include "app_fixture.h"
#include "base/protocol/codes.h"
#include "platform/ui/scripted_choosers.h"

using namespace kestrava;
using kvtest::AppFixture;

namespace {

// Times in these tests count from loadedAt on the manual clock, which moves only when a test
// advances the timers.
struct AutosaveFixture : AppFixture {
    AutosaveFixture() {
        Autosave(true);
        // A project loaded (or saved) just now.
        Project().Save(false, std::nullopt);
        // The clock has not moved since the save above, so this is also the time of that save.
        loadedAt = clock.TickMs();
        // The log may already hold lines from earlier tests, so Autosaves() counts from this
        // position.
        logStart = kvtest::LogText().size();
    }
    void Change() { EXPECT_EQ(Command(CMD_PROJECT_CHANGED, nullptr), 1); }
    int Autosaves() { return kvtest::LogCount("Auto saving current project file", logStart); }

    uint32_t loadedAt = 0;
    size_t logStart = 0;
};

// At 3999 ms the change is dropped entirely: no flag and no timer, so waiting longer saves
// nothing. The other tests change at 5000 ms, where it counts.
TEST_F(AutosaveFixture, AChangeRightAfterALoadIsNotCounted) {
    timers.Advance(3999);
    Change();
    EXPECT_FALSE(Project().changed);
    EXPECT_EQ(timers.Pending(), 0u);
    timers.Advance(60000);
    EXPECT_EQ(Autosaves(), 0);
}

// The change comes at 5000, so the save is due at 9000. Advancing by 3999 stops at 8999 with
// nothing saved, and one more millisecond fires the timer.
TEST_F(AutosaveFixture, ALaterChangeIsSavedFourSecondsAfterIt) {
    timers.Advance(5000);
    Change();
    EXPECT_TRUE(Project().changed);
    timers.Advance(3999);
    EXPECT_EQ(Autosaves(), 0);
    timers.Advance(1);
    EXPECT_EQ(Autosaves(), 1);
    EXPECT_EQ(timers.fired, (std::vector<int64_t>{int64_t(loadedAt) + 9000}));
    EXPECT_FALSE(Project().changed);
    EXPECT_EQ(Project().lastSaveTime, loadedAt + 9000);
    EXPECT_EQ(timers.Pending(), 0u) << "the timer kills itself";
    timers.Advance(60000);
    EXPECT_EQ(Autosaves(), 1);
}

// Changes come at 5000, 6000 and 7000, and each one starts the four seconds anew, so the single
// save is at 11000. The list of fired timers has one entry, which shows that the earlier waits
// were replaced.
TEST_F(AutosaveFixture, ABurstOfChangesIsSavedOnceAfterTheLast) {
    timers.Advance(5000);
    for (int i = 0; i < 3; ++i) {
        Change();
        if (i < 2) timers.Advance(1000);
    }
    timers.Advance(20000);
    EXPECT_EQ(Autosaves(), 1);
    EXPECT_EQ(timers.fired, (std::vector<int64_t>{int64_t(loadedAt) + 11000}));
}

TEST_F(AutosaveFixture, WithAutosaveOffAChangeOnlySetsTheFlagAndTheQuestionIsAsked) {
    Autosave(false);
    timers.Advance(5000);
    Change();
    EXPECT_TRUE(Project().changed);
    // Counts timers ever set, so this also rules out one that was started and then cancelled.
    EXPECT_EQ(timers.sets, 0);
    timers.Advance(60000);
    EXPECT_EQ(Autosaves(), 0);
    boxes.QueueAnswer(platform::ui::IDNO);
    int32_t answer = 0;
    EXPECT_EQ(Command(CMD_CONFIRM_SAVE_CHANGES, &answer), 1);
    EXPECT_EQ(answer, platform::ui::IDNO);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
}

TEST_F(AutosaveFixture, SavingOrQuittingCancelsAPendingAutosave) {
    for (uint32_t code : {uint32_t(CMD_SAVE_PROJECT), uint32_t(CMD_CONFIRM_SAVE_CHANGES)}) {
        // Each round must first move well past the last save. A change too soon after it would not
        // be counted, and no timer would be pending.
        timers.Advance(5000);
        Change();
        ASSERT_EQ(timers.Pending(), 1u);
        int32_t answer = 0;
        Command(code, &answer);
        EXPECT_EQ(timers.Pending(), 0u) << code;
        EXPECT_FALSE(Project().changed) << code;
    }
    timers.Advance(5000);
    Change();
    // Quitting must drop the timer too. The autosave count stays at 0 through the whole test, so
    // the saves made by the commands above are not logged as autosaves.
    Action(ACTION_QUIT, nullptr);
    EXPECT_EQ(timers.Pending(), 0u);
    timers.Advance(60000);
    EXPECT_EQ(Autosaves(), 0);
}

// Without a path there is nowhere to save silently, so the question comes even with autosave on.
// Saying yes and then cancelling the chooser gives IDCANCEL, not IDYES, because nothing was saved.
TEST_F(AutosaveFixture, AProjectWithoutAFileIsAskedAboutAndSavedWhereTheUserChooses) {
    platform::ui::ScriptedChoosers choosers;
    Project().path.clear();  // its own file was refused
    const std::string chosen = (home.Root() / "chosen.xml").string();
    struct Case {
        int answer;
        const char* file;  // chosen; empty: the chooser is cancelled
        int confirmed;
    } const cases[] = {
        {platform::ui::IDNO, nullptr, platform::ui::IDNO},
        {platform::ui::IDYES, "", platform::ui::IDCANCEL},
        {platform::ui::IDYES, chosen.c_str(), platform::ui::IDYES},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        Project().changed = true;
        boxes.QueueAnswer(c.answer);
        // A null file means no chooser should open, so none is queued. An empty one is queued and
        // stands for cancelling.
        if (c.file) choosers.QueueSave(c.file);
        int32_t answer = 0;
        EXPECT_EQ(Command(CMD_CONFIRM_SAVE_CHANGES, &answer), 1);
        EXPECT_EQ(answer, c.confirmed);
        EXPECT_EQ(Autosaves(), 0) << "with autosave on, still asked";
    }
    EXPECT_EQ(boxes.Boxes().size(), 3u);
    // Three questions but two choosers: answering no must not open one.
    EXPECT_EQ(choosers.Requests().size(), 2u);
    EXPECT_EQ(Project().GetPath(), chosen);
    EXPECT_TRUE(std::filesystem::exists(chosen));
    EXPECT_FALSE(Project().changed);
}

// The command answers 1 and the view is told even though the write fails. The project must keep
// its old path, or later saves would go to a place that cannot be written.
TEST_F(AppFixture, AFailedSaveAsKeepsThePathAndStillRefreshesTheView) {
    const std::string before = Project().GetPath();
    // A folder cannot be written as a file.
    std::string path = home.Root().string();
    EXPECT_EQ(Command(CMD_SAVE_PROJECT_AS, &path), 1);
    EXPECT_EQ(appView.projectNotices, 1);
    EXPECT_EQ(Project().GetPath(), before);
    // The project logs a failed write itself and reports it by its result, which is not shown.
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_GE(kvtest::LogCount("Failed to save project file", 0), 1);
    EXPECT_FALSE(Project().changed) << "save-as marks nothing";

    // A path of any length is only a failed save.
    std::string longPath = "/" + std::string(70000, 'p');
    EXPECT_EQ(Command(CMD_SAVE_PROJECT_AS, &longPath), 1);
    // One more notice than before, so the view hears of each failed attempt.
    EXPECT_EQ(appView.projectNotices, 2);
    EXPECT_EQ(Project().GetPath(), before);
}

}  // namespace
