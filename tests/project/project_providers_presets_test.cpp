// The project file's providers and presets as a whole project saves and loads them.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>

#include "broadcast/preset_store.h"
#include "fake_notifier.h"
#include "project/project.h"
#include "scene_fakes.h"
#include "preset_store_fixture.h"
#include "test_support.h"

namespace {

constexpr size_t kBuiltIns = kvtest::kBuiltInPresets;

NotifyProviderMap Providers() {
    // One provider has rules and texts and the other is empty throughout, so a round trip also
    // shows that an empty provider is not dropped.
    NotifyProviderMap providers;
    providers[3] = NotifyProvider{{NotifyRule{50, "img03", 0, 2, "Big $NICK", true, false}, NotifyRule{}}, "room", "i3", true};
    providers[0] = NotifyProvider{{}, "", "", false};
    return providers;
}

StreamPreset UserPreset(const char* name, const char* sid) {
    return StreamPreset(name, sid, {1920, 1080}, 50.0f, EncoderSettings{"libfdk_aac", {}, "", {}},
                        EncoderSettings{"libx264", {}, "CRF", {}});
}

// Returns a count rather than a yes or no, so a preset added twice is noticed. Each comparison
// adds 0 or 1.
size_t CountSid(const std::string& sid) {
    CAutoLock lock(StreamPresetLock());
    size_t n = 0;
    for (const StreamPreset& preset : GetStreamPresets()) n += preset.sid == sid;
    return n;
}

class ProjectProvidersPresetsTest : public kvtest::PresetStoreTest {
protected:
    std::string File(const char* name) const { return (dir_ / name).string(); }

    kvtest::SceneFakes fakes_;
    platform::sys::ManualClock clock_{int64_t{1000} * 1000000};
};

}  // namespace

TEST_F(ProjectProvidersPresetsTest, SavedInTheirPlaceAndLoadedBack) {
    kvtest::FakeNotifier notifier({924, 356, 356, 364, 0, 1});
    AddStreamPreset(UserPreset("Mine", "sid-mine"));
    StreamPreset custom = UserPreset("Restream", "x");
    SetRestreamPreset(custom);
    CProject project(clock_);
    project.SetProviders(Providers());
    // Without a channel and a recent entry the "streams" and "recents" elements are not written,
    // and the order check below would not find them.
    project.channels.emplace_back();
    project.AddRecent(CProject::kRecentPages, "https://example.org/");
    const std::string file = File("whole.xml");
    ASSERT_TRUE(project.Save(false, file));

    const std::string text = kvtest::ReadFile(file);
    size_t last = 0;
    // The line break and exactly two blanks match only direct children of the root, so the presets
    // nested inside the list cannot be mistaken for the restream preset. Each position must be
    // greater than the one before.
    for (const char* element : {"\n  <nproviders>", "\n  <streams>", "\n  <presets>", "\n  <preset name=\"Restream\" "
                                                                                     "sid=\"custom\">",
                                "\n  <recents>"}) {
        const size_t at = text.find(element);
        ASSERT_NE(at, std::string::npos) << element;
        EXPECT_GT(at, last) << element;
        last = at;
    }

    ResetStore();
    // These differ from the saved values, so x and height can only come from the file. The
    // duration was 1 when saved and stays at 6000, so loading leaves it alone.
    notifier.layout = {0, 0, 10, 10, 1, 6000};
    CProject loaded(clock_);
    ASSERT_TRUE(loaded.Load(file));
    EXPECT_EQ(loaded.GetProviders(), Providers());
    EXPECT_EQ(CountSid("sid-mine"), 1u);
    {
        CAutoLock lock(StreamPresetLock());
        EXPECT_EQ(GetRestreamPreset().sid, "custom");
        EXPECT_EQ(GetRestreamPreset().width, 1920);
    }
    EXPECT_EQ(notifier.layout.x, 924);
    EXPECT_EQ(notifier.layout.height, 364);
    EXPECT_EQ(notifier.layout.duration, 6000);
}

TEST_F(ProjectProvidersPresetsTest, LoadingTheSameProjectTwiceAddsAndUpdatesNothing) {
    // The same sid has another name in the file, which shows that the store's preset wins and is
    // not updated.
    AddStreamPreset(UserPreset("in the store", "sid-p"));
    const std::string file = File("twice.xml");
    kvtest::WriteFile(file,
                      "<project ver=\"1.4\"><presets>"
                      "<preset name=\"from the file\" sid=\"sid-p\"/><preset name=\"new\" sid=\"sid-q\"/>"
                      "</presets></project>");
    CProject project(clock_);
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(project.Load(file));
    // The list below is a reference into the store, so the lock is held until the test ends. The
    // first load added "sid-q", and the second found both sids present.
    CAutoLock lock(StreamPresetLock());
    const std::vector<StreamPreset>& presets = GetStreamPresets();
    ASSERT_EQ(presets.size(), kBuiltIns + 2);
    EXPECT_EQ(presets[kBuiltIns].name, "in the store");
    EXPECT_EQ(presets[kBuiltIns + 1].sid, "sid-q");
}

TEST_F(ProjectProvidersPresetsTest, ProviderErrorsResetTheProjectAndReachTheCaller) {
    const std::string file = File("bad.xml");
    // The first provider is valid and comes before the broken one, so there is something half read
    // to throw away when "many" fails to parse as a number.
    kvtest::WriteFile(file,
                      "<project name=\"Bad\" ver=\"1.4\"><nproviders><nprovider prov=\"1\"/>"
                      "<nprovider><notify amount=\"many\"/></nprovider></nproviders></project>");
    CProject project(clock_);
    project.SetProviders(Providers());
    try {
        project.Load(file);
        ADD_FAILURE() << "the load did not fail";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "invalid stoul argument");
    }
    EXPECT_EQ(project.name, "My Project");
    EXPECT_TRUE(project.GetProviders().empty());  // nothing half read is kept
}

// The chat client's thread copies the providers for every tip while loads replace them.
TEST_F(ProjectProvidersPresetsTest, ProvidersStayWholeWhileLoadsReplaceThem) {
    CProject project(clock_);
    NotifyProviderMap many;
    for (int32_t i = 0; i < 64; ++i) many[i] = NotifyProvider{{NotifyRule{}, NotifyRule{}}, "user", "", true};
    project.SetProviders(many);
    const std::string file = File("many.xml");
    ASSERT_TRUE(project.Save(false, file));

    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    std::thread tips([&] {
        while (!done.load()) {
            const NotifyProviderMap copy = project.GetProviders();
            // The file was saved from the same map, so a copy taken before or after a load must
            // equal it. An empty copy is accepted, but a partly filled one is an error.
            if (!copy.empty() && copy != many) torn.fetch_add(1);
        }
    });
    // EXPECT is needed here instead of ASSERT. An early return would skip the join, and destroying
    // a thread that is still joinable ends the whole process.
    for (int i = 0; i < 30; ++i) EXPECT_TRUE(project.Load(file));
    // Must come before the join, because the thread leaves its loop only when it sees this flag.
    done.store(true);
    tips.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_EQ(project.GetProviders(), many);
}

TEST_F(ProjectProvidersPresetsTest, TextTheFileCannotHoldFailsTheSaveAndKeepsThePreviousFile) {
    CProject project(clock_);
    const std::string file = File("kept.xml");
    ASSERT_TRUE(project.Save(false, file));
    const std::string before = kvtest::ReadFile(file);
    NotifyProviderMap providers = Providers();
    // XML 1.0 cannot hold character 7, not even escaped, so the writer gives up in the middle of
    // the save and the file from the first save has to come through unchanged.
    providers[3].rules[0].text = "bell\x07";
    project.SetProviders(providers);
    EXPECT_FALSE(project.Save(false, file));
    EXPECT_TRUE(Logged("Failed to save project file: kestrava::CXmlFile::WriteString: 0xC00CEE2B."));
    EXPECT_EQ(kvtest::ReadFile(file), before);
}
