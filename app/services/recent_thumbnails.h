#pragma once
// The pictures of the address dialogs' "Add again" tiles. A web page or IP camera the user adds
// waits in the pending list until it has shown a picture for a while (5 s for a page, into the
// next second for a camera); the main loop's pass then saves a 176 x 99 picture of it as
// "<user data folder>/recents/b<hash>.png" (pages) or "c<hash>.png" (cameras), named after the
// address, and puts the address in the project's list of recent pages or cameras. An entry goes
// when its picture is taken, or delay + 30 s after it was added.
#include <cstdint>
#include <string>
#include <vector>

class CProject;

namespace vcapture {
class ICaptureSource;
}

namespace kestrava {

// A web page or IP camera whose picture the recent-source pass waits for.
struct PendingRecentSource {
    int64_t added = 0;         // seconds since 1970
    int64_t firstPicture = 0;  // seconds since 1970; 0 = not yet
    int32_t delaySeconds = 0;  // after the first picture: 5 for web pages, 0 for IP cameras
    vcapture::ICaptureSource* source = nullptr;  // not owned: the entry leaves before the source goes
};

inline constexpr int32_t kRecentPictureWidth = 176;
inline constexpr int32_t kRecentPictureHeight = 99;

// 64-bit FNV-1a over the address's UTF-16LE bytes (no terminator).
uint64_t RecentAddressHash(const std::string& address);
// The picture file of an address of the project's recent list (CProject::kRecentPages or
// kRecentCameras), whether or not it exists; empty without a user data folder.
std::string RecentPicturePath(int32_t list, const std::string& address);
// Writes a 176 x 99 packed BGR picture as PNG; false for an empty path or a failed write.
bool SaveBitmapAsPng(const std::string& path, const uint8_t* bgr);
// One pass over the pending list at `now` (seconds since 1970). The caller holds the lock that
// guards the list, and its sources live while they are listed.
void UpdateRecentThumbnails(std::vector<PendingRecentSource>& pending, int64_t now, CProject& project);

}  // namespace kestrava
