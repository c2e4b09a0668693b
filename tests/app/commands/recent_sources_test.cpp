// Commands 72 and 73 and the application's recent-source pass, with stand-in pages and cameras
// added through the add actions: one "thumbnail" text per listed address, newest first, at most
// 20 addresses and none twice.
#include <functional>

#include "app_fixture.h"
#include "app/services/recent_thumbnails.h"
#include "base/app_folders.h"
#include "base/protocol/codes.h"
#include "tests/app/fake_address_sources.h"

using namespace kestrava;

namespace {

struct RecentSourcesFixture : kvtest::FakeAddressKinds, kvtest::AppFixture {
    ~RecentSourcesFixture() override {
        for (const auto& scene : Project().scenes) scene->videoContext->clearSources();
    }
    // Adds the address through the action, with its picture there at once; the entry's time.
    int64_t Add(uint32_t action, const std::string& address) {
        SourceDesc record;
        record.path = address;
        Action(action, &record);
        for (vcapture::ICaptureSource* source : capture::CollectionRange(*ActiveContext().getSources())) {
            // The action writes the new source's id into record, and that id picks the source out
            // of the active scene. Its picture is switched on before any pass runs.
            if (record.id != source->getId()) continue;
            if (auto* page = dynamic_cast<kvtest::FakeWebPage*>(source)) page->hasPicture = true;
            if (auto* camera = dynamic_cast<kvtest::FakeIpCamera*>(source)) camera->hasPicture = true;
        }
        // The newest entry is at the back. The action must have queued one, since back() needs a
        // list that is not empty.
        return app->PendingRecentSources().back().added;
    }
    std::vector<SourceDesc> List(uint32_t command) {
        std::vector<SourceDesc> list(2);  // what the caller had is replaced
        EXPECT_EQ(Command(command, &list), 1);
        return list;
    }
    static std::vector<std::string> Addresses(const std::vector<SourceDesc>& list) {
        std::vector<std::string> addresses;
        for (const SourceDesc& record : list) addresses.push_back(record.path);
        return addresses;
    }
};

TEST_F(RecentSourcesFixture, EmptyListsGiveEmptyVectors) {
    // List starts with two blank records, so an empty result also shows that the command cleared
    // them.
    EXPECT_TRUE(List(CMD_LIST_RECENT_BROWSERS).empty());
    EXPECT_TRUE(List(CMD_LIST_RECENT_IPCAMS).empty());
}

TEST_F(RecentSourcesFixture, EveryListedAddressCarriesItsPicturePathEvenBeforeThereIsOne) {
    // AddRecent bypasses sources and passes, so no picture has been saved for these addresses. The
    // same "abc" goes into both lists to show that they are separate and differ in file prefix.
    Project().AddRecent(CProject::kRecentPages, "abc");
    Project().AddRecent(CProject::kRecentPages, "https://example.org/");
    Project().AddRecent(CProject::kRecentCameras, "abc");
    struct Case {
        uint32_t command;
        std::vector<std::string> addresses;
        std::string prefix;
    } const cases[] = {
        {CMD_LIST_RECENT_BROWSERS, {"https://example.org/", "abc"}, "/recents/b"},
        {CMD_LIST_RECENT_IPCAMS, {"abc"}, "/recents/c"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefix);
        const std::vector<SourceDesc> list = List(c.command);
        EXPECT_EQ(Addresses(list), c.addresses);
        for (const SourceDesc& record : list) {
            EXPECT_EQ(record.kind, 0);
            EXPECT_TRUE(record.id.empty());
            EXPECT_TRUE(record.name.empty());
            ASSERT_EQ(record.properties.size(), 1u);
            ASSERT_EQ(record.properties.at("thumbnail").size(), 1u);
            EXPECT_EQ(record.properties.at("thumbnail")[0],
                      GetUserDataFolder() + c.prefix + std::to_string(RecentAddressHash(record.path)) + ".png");
        }
    }
    // The loop computes its expectation with RecentAddressHash and would follow any change to it.
    // This literal pins the hash of "abc", because a different hash would no longer find pictures
    // already saved under the old names.
    EXPECT_EQ(List(CMD_LIST_RECENT_IPCAMS)[0].properties.at("thumbnail")[0],
              GetUserDataFolder() + "/recents/c14899682270663221853.png");
    EXPECT_FALSE(Project().changed);
}

TEST_F(RecentSourcesFixture, AddedPagesAndCamerasAreListedOnceTheirPictureIsSaved) {
    const int64_t page = Add(ACTION_ADD_URL, "https://example.org/live");
    const int64_t camera = Add(ACTION_ADD_IPCAM, "rtsp://door.local/s");
    // Both pictures are first seen by this pass.
    const int64_t seen = std::max(page, camera);
    // Using the later of the two entry times keeps the pass from running before either entry was
    // added. At seen + 1 only the camera is due; at seen + 6 the page has had its 5 seconds too.
    app->UpdateRecentThumbnails(seen);
    app->UpdateRecentThumbnails(seen + 1);
    EXPECT_TRUE(List(CMD_LIST_RECENT_BROWSERS).empty());  // the page shows for 5 s first
    const std::vector<SourceDesc> cameras = List(CMD_LIST_RECENT_IPCAMS);
    ASSERT_EQ(Addresses(cameras), std::vector<std::string>{"rtsp://door.local/s"});
    EXPECT_TRUE(std::filesystem::exists(cameras[0].properties.at("thumbnail")[0]));
    app->UpdateRecentThumbnails(seen + 6);
    EXPECT_EQ(Addresses(List(CMD_LIST_RECENT_BROWSERS)), std::vector<std::string>{"https://example.org/live"});
    EXPECT_TRUE(app->PendingRecentSources().empty());
}

TEST_F(RecentSourcesFixture, AListHoldsAtMostTwentyAddressesNewestFirstAndNoneTwice) {
    std::vector<std::string> expected;
    for (int i = 0; i < 25; ++i) {
        const std::string address = "rtsp://cam" + std::to_string(i) + ".local/";
        // Every fifth camera is added twice.
        for (int times = 0; times < (i % 5 == 0 ? 2 : 1); ++times) {
            const int64_t added = Add(ACTION_ADD_IPCAM, address);
            // One pass sees the camera's picture and the next, a second later, gets the address
            // listed.
            app->UpdateRecentThumbnails(added);
            app->UpdateRecentThumbnails(added + 1);
        }
        expected.insert(expected.begin(), address);
    }
    // The newest are at the front, so cam24 down to cam5 stay and cam4 to cam0 drop off.
    expected.resize(20);
    EXPECT_EQ(Addresses(List(CMD_LIST_RECENT_IPCAMS)), expected);
}

// The pass must never reach a source that is gone: the removal and the scene's deletion take
// its entry along before the source is destroyed.
TEST_F(RecentSourcesFixture, ASourceRemovedOrDeletedWithItsSceneIsNeverPassedOver) {
    struct Case {
        const char* what;
        std::function<void(SourceDesc)> remove;
    } const cases[] = {
        {"removed", [&](SourceDesc record) { Command(CMD_REMOVE_SOURCE, &record); }},
        {"deleted with its scene", [&](SourceDesc) {
             int32_t index = Project().GetActiveSceneIndex();
             Action(ACTION_DELETE_SCENE, &index);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A scene of its own for each case makes the new source the one at index 0, and means the
        // deletion case does not delete the only scene.
        Action(ACTION_ADD_SCENE, nullptr);
        const int64_t added = Add(ACTION_ADD_URL, "https://example.org/gone");
        SourceDesc record;
        record.kind = kSourceWebPage;
        record.id = ActiveContext().getSources()->at(0)->getId();
        c.remove(record);
        EXPECT_TRUE(app->PendingRecentSources().empty());
        // These are the times at which a page would have been listed, so the empty list comes from
        // the removal and not from passing too early.
        app->UpdateRecentThumbnails(added);
        app->UpdateRecentThumbnails(added + 6);
        EXPECT_TRUE(List(CMD_LIST_RECENT_BROWSERS).empty());
    }
}

}  // namespace
