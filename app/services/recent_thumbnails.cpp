/*
 * Turns entries of the pending list into saved preview pictures and recent addresses.
 * UpdateRecentThumbnails hands each entry to TakeRecentPicture, which asks the source for a
 * picture through AddressSource, notes when the first one came and saves one once the entry's
 * delay has passed. File names come from a hash of the address, so a picture can be found again
 * from the address alone. The project learns of an address only after its picture was written.
 */
#include "app/services/recent_thumbnails.h"

#include <filesystem>
#include <system_error>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "base/app_folders.h"
#include "base/logfile.h"
#include "base/text.h"
#include "project/project.h"
#include "video/compositor/capture_source.h"
#include "video/compositor/source_registry.h"
#include "video/sources/ip_camera_source.h"
#include "video/sources/web_browser_source.h"

namespace kestrava {

namespace {

constexpr uint64_t kFnvOffsetBasis = 0xcbf29ce484222325ULL;
constexpr uint64_t kFnvPrime = 0x100000001b3ULL;
// Room for the address a source copies out.
constexpr size_t kAddressRoom = 4096;
// An entry waits this long past its delay for a picture.
constexpr int64_t kPictureWaitSeconds = 30;

std::string RecentsFolder() {
    const std::string data = GetUserDataFolder();
    return data.empty() ? std::string() : data + "/recents";
}

// The source's picture and address, through the operations of its kind.
class AddressSource {
public:
    explicit AddressSource(vcapture::ICaptureSource& source)
        : page_(dynamic_cast<vcapture::IWebBrowserSource*>(&source)),
          camera_(dynamic_cast<vcapture::IIpCameraSource*>(&source)) {}

    bool Thumbnail(uint8_t* bgr) {
        if (page_) return page_->getThumbnail(kRecentPictureWidth, kRecentPictureHeight, bgr);
        if (camera_) return camera_->getThumbnail(kRecentPictureWidth, kRecentPictureHeight, bgr);
        return false;
    }
    std::string Address() const {
        char buffer[kAddressRoom] = {};
        if (page_) page_->getUrl(buffer, sizeof buffer);
        if (camera_) camera_->getUrl(buffer, sizeof buffer);
        return buffer;
    }

private:
    vcapture::IWebBrowserSource* page_;
    vcapture::IIpCameraSource* camera_;
};

// The project's recent list of a source type; -1 for types that have none.
int32_t RecentListOf(int32_t type) {
    if (type == vcapture::kKindWebPage) return CProject::kRecentPages;
    if (type == vcapture::kKindIpCamera) return CProject::kRecentCameras;
    return -1;
}

// True when the entry is done with: its picture saved (or the save failed) or its time over.
bool TakeRecentPicture(PendingRecentSource& entry, int64_t now, CProject& project, std::vector<uint8_t>& picture) {
    const int32_t list = RecentListOf(entry.source->getType());
    // The time limit comes before the picture: a page added at second 100 with a delay of 5 is
    // dropped from second 136 on, whatever it shows by then.
    if (now - entry.added > entry.delaySeconds + kPictureWaitSeconds || list < 0) return true;
    AddressSource source(*entry.source);
    if (!source.Thumbnail(picture.data())) return false;
    if (entry.firstPicture == 0) entry.firstPicture = now;
    // More than the delay must pass: after a first picture at second 100, a delay of 5 saves from
    // second 106 and a delay of 0 from 101. The picture saved is the one just fetched.
    if (now - entry.firstPicture <= entry.delaySeconds) return false;
    const std::string address = source.Address();
    std::error_code error;
    // An existing folder is no error, and a real failure shows below as a failed save, which
    // leaves the address out of the list.
    std::filesystem::create_directory(RecentsFolder(), error);
    if (SaveBitmapAsPng(RecentPicturePath(list, address), picture.data())) project.AddRecent(list, address);
    return true;
}

}  // namespace

uint64_t RecentAddressHash(const std::string& address) {
    uint64_t hash = kFnvOffsetBasis;
    for (char16_t unit : MultiByteToWideString(address)) {
        // Low byte first, so 'A' feeds 0x41 and then 0x00. Changing this order would give new
        // names to addresses whose pictures are already saved.
        for (const uint8_t byte : {uint8_t(unit & 0xFF), uint8_t(unit >> 8)}) {
            hash ^= byte;
            hash *= kFnvPrime;
        }
    }
    return hash;
}

std::string RecentPicturePath(int32_t list, const std::string& address) {
    const std::string folder = RecentsFolder();
    if (folder.empty()) return {};
    const char* prefix = list == CProject::kRecentPages ? "/b" : "/c";
    return folder + prefix + std::to_string(RecentAddressHash(address)) + ".png";
}

bool SaveBitmapAsPng(const std::string& path, const uint8_t* bgr) {
    if (path.empty() || !bgr) return false;
    g_logfile.PrintW("Saving preview thumbnail at \"%s\"", path.c_str());
    // Wraps the caller's buffer without copying; with no step given, rows are taken as packed, 176
    // * 3 = 528 bytes each.
    const cv::Mat picture(kRecentPictureHeight, kRecentPictureWidth, CV_8UC3, const_cast<uint8_t*>(bgr));
    try {
        return cv::imwrite(path, picture);
    } catch (const cv::Exception&) {
        return false;
    }
}

void UpdateRecentThumbnails(std::vector<PendingRecentSource>& pending, int64_t now, CProject& project) {
    // One buffer of 176 * 99 * 3 = 52272 bytes serves the whole pass, since a picture is saved
    // before the next entry is handled.
    std::vector<uint8_t> picture(size_t(kRecentPictureWidth) * kRecentPictureHeight * 3);
    for (auto entry = pending.begin(); entry != pending.end();) {
        if (!entry->source || TakeRecentPicture(*entry, now, project, picture))
            entry = pending.erase(entry);
        else
            ++entry;
    }
}

}  // namespace kestrava
