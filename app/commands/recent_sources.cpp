// The recent web pages and IP cameras: the main loop's picture pass and the address dialogs'
// lists. Both hold the recents lock, so a list never meets a pass halfway.
#include "app/app.h"
#include "app/services/recent_thumbnails.h"

namespace kestrava {

void CApp::UpdateRecentThumbnails(int64_t now) {
    CAutoLock lock(recentsLock_);
    kestrava::UpdateRecentThumbnails(pendingRecents_, now, project_);
}

void CApp::ListRecentSources(int32_t list, std::vector<SourceDesc>& records) {
    records.clear();
    CAutoLock lock(recentsLock_);
    for (const std::string& address : project_.GetRecents(list)) {
        SourceDesc record;
        record.path = address;
        record.properties["thumbnail"] = {RecentPicturePath(list, address)};
        records.push_back(std::move(record));
    }
}

}  // namespace kestrava
