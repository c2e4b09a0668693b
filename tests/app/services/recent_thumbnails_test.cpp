// The recent-source pass on stand-in pages and cameras, with the time given to each pass: when a
// picture is saved or the entry dropped, the file's name, size and pixels, the recent lists it
// extends, and the failures that leave them as they were.
#include "app/services/recent_thumbnails.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "base/app_folders.h"
#include "project/project.h"
#include "tests/app/app_test_home.h"
#include "tests/app/fake_address_sources.h"

using namespace kestrava;
namespace fs = std::filesystem;

namespace {

// Seconds since 1970 at which the entries of a test are added.
constexpr int64_t kAdded = 1'700'000'000;

struct RecentThumbnailsTest : ::testing::Test {
    AppTestHome home;
    CProject project;
    std::vector<PendingRecentSource> pending;

    // Passes five times a second, as the main loop does, from `from` to `to` seconds after kAdded;
    // the source has its picture from `pictureAt` on. The second the entry left, or nothing.
    template <class Source>
    std::optional<int64_t> PassUntilGone(Source& source, std::optional<int64_t> pictureAt, int64_t to) {
        for (int64_t second = 0; second <= to; ++second) {
            source.hasPicture = pictureAt && second >= *pictureAt;
            for (int step = 0; step < 5; ++step) {
                UpdateRecentThumbnails(pending, kAdded + second, project);
                if (pending.empty()) return second;
            }
        }
        return std::nullopt;
    }
};

TEST_F(RecentThumbnailsTest, TheHashIsFnv1aOverTheUtf16LittleEndianBytes) {
    struct Case {
        std::string address;
        uint64_t hash;
    } const cases[] = {
        {"", 14695981039346656037ULL},  // the offset basis
        {"abc", 14899682270663221853ULL},
        {"\xC3\xA9", 750432112251609004ULL},  // U+00E9: bytes E9 00
        {"\xF0\x9F\x8E\xA5", 2723348586699167025ULL},  // U+1F3A5: a surrogate pair
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(RecentAddressHash(c.address), c.hash);
    }
    const std::string data = GetUserDataFolder();
    EXPECT_EQ(RecentPicturePath(CProject::kRecentPages, "abc"), data + "/recents/b14899682270663221853.png");
    EXPECT_EQ(RecentPicturePath(CProject::kRecentCameras, "abc"), data + "/recents/c14899682270663221853.png");
}

TEST_F(RecentThumbnailsTest, APictureIsSavedOnceItHasShownLongEnoughElseTheEntryIsDroppedInTime) {
    struct Case {
        const char* what;
        bool page;
        std::optional<int64_t> pictureAt;
        int64_t gone;
        bool saved;
    } const cases[] = {
        {"a page with its picture at 10 s", true, 10, 16, true},
        {"a page with its picture at once", true, 0, 6, true},
        {"a page with its picture at 30 s", true, 30, 36, false},
        {"a page with its picture at 33 s", true, 33, 36, false},
        {"a page without a picture", true, std::nullopt, 36, false},
        {"a camera with its picture at 10 s", false, 10, 11, true},
        {"a camera with its picture at once", false, 0, 1, true},
        {"a camera with its picture at 30 s", false, 30, 31, false},
        {"a camera without a picture", false, std::nullopt, 31, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string address = std::string("rtsp://host/") + c.what;
        std::unique_ptr<vcapture::ICaptureSource> source;
        std::optional<int64_t> gone;
        if (c.page) {
            auto page = std::make_unique<kvtest::FakeWebPage>();
            page->setPath(address.c_str());
            pending = {{kAdded, 0, 5, page.get()}};
            gone = PassUntilGone(*page, c.pictureAt, 40);
            source = std::move(page);
        } else {
            auto camera = std::make_unique<kvtest::FakeIpCamera>();
            camera->setPath(address.c_str());
            pending = {{kAdded, 0, 0, camera.get()}};
            gone = PassUntilGone(*camera, c.pictureAt, 40);
            source = std::move(camera);
        }
        EXPECT_EQ(gone, c.gone);
        const int32_t list = c.page ? CProject::kRecentPages : CProject::kRecentCameras;
        const std::vector<std::string> recents = project.GetRecents(list);
        EXPECT_EQ(!recents.empty() && recents.front() == address, c.saved);
        EXPECT_EQ(fs::exists(RecentPicturePath(list, address)), c.saved);
    }
    EXPECT_EQ(project.GetRecents(CProject::kRecentPages).size(), 2u);
    EXPECT_EQ(project.GetRecents(CProject::kRecentCameras).size(), 2u);
}

TEST_F(RecentThumbnailsTest, ThePictureIs176By99InTheSourcesColours) {
    kvtest::FakeIpCamera camera;
    camera.setPath("rtsp://door.local/live");
    camera.hasPicture = true;
    pending = {{kAdded, 0, 0, &camera}};
    UpdateRecentThumbnails(pending, kAdded, project);
    UpdateRecentThumbnails(pending, kAdded + 1, project);
    ASSERT_TRUE(pending.empty());
    const cv::Mat picture = cv::imread(RecentPicturePath(CProject::kRecentCameras, "rtsp://door.local/live"), cv::IMREAD_UNCHANGED);
    ASSERT_EQ(picture.cols, 176);
    ASSERT_EQ(picture.rows, 99);
    ASSERT_EQ(picture.channels(), 3);
    for (const cv::Point at : {cv::Point(0, 0), cv::Point(175, 98), cv::Point(88, 50)})
        EXPECT_EQ(picture.at<cv::Vec3b>(at), cv::Vec3b(camera.blue, camera.green, camera.red));
}

TEST_F(RecentThumbnailsTest, OtherKindsAndEmptyEntriesLeaveAtOnceUnlisted) {
    struct Pictures : vcapture::ICaptureSource {
        Pictures() : ICaptureSource(nullptr, vcapture::kKindImageFiles) {}
        vcapture::CMMFLayer* getLayer() override { return nullptr; }
    } picture;
    pending = {{kAdded, 0, 5, &picture}, {kAdded, 0, 0, nullptr}};
    UpdateRecentThumbnails(pending, kAdded, project);
    EXPECT_TRUE(pending.empty());
    EXPECT_TRUE(project.GetRecents(CProject::kRecentPages).empty());
}

TEST_F(RecentThumbnailsTest, AFailedWriteDropsTheEntryAndLeavesTheListAsItWas) {
    // A file where the folder should be: neither the folder nor the picture can be made.
    std::ofstream(fs::path(GetUserDataFolder()) / "recents") << "in the way";
    kvtest::FakeWebPage page;
    page.setPath("https://example.org/");
    page.hasPicture = true;
    pending = {{kAdded, 0, 5, &page}};
    UpdateRecentThumbnails(pending, kAdded, project);
    UpdateRecentThumbnails(pending, kAdded + 6, project);
    EXPECT_TRUE(pending.empty());
    EXPECT_TRUE(project.GetRecents(CProject::kRecentPages).empty());
}

TEST_F(RecentThumbnailsTest, AnAddressListedBeforeGetsANewPictureAndKeepsItsPlace) {
    project.AddRecent(CProject::kRecentPages, "https://a.example/");
    project.AddRecent(CProject::kRecentPages, "https://b.example/");
    kvtest::FakeWebPage page;
    page.setPath("https://a.example/");
    page.hasPicture = true;
    page.red = 17;
    pending = {{kAdded, 0, 5, &page}};
    UpdateRecentThumbnails(pending, kAdded, project);
    UpdateRecentThumbnails(pending, kAdded + 6, project);
    EXPECT_TRUE(pending.empty());
    EXPECT_EQ(project.GetRecents(CProject::kRecentPages),
              (std::vector<std::string>{"https://b.example/", "https://a.example/"}));
    const cv::Mat picture = cv::imread(RecentPicturePath(CProject::kRecentPages, "https://a.example/"));
    ASSERT_FALSE(picture.empty());
    EXPECT_EQ(picture.at<cv::Vec3b>(0, 0)[2], 17);
}

}  // namespace
