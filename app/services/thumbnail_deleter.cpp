/*
 * Removes a file on a background thread, trying again after a pause while the removal fails.
 */
#include "app/services/thumbnail_deleter.h"

#include <filesystem>
#include <system_error>

namespace kestrava {

bool DeleteWithRetries(const std::string& path, const platform::sys::StopToken& stop) {
    for (int attempt = 0; attempt < ThumbnailDeleter::kTries; ++attempt) {
        std::error_code error;
        std::filesystem::remove(path, error);
        if (!error) return true;  // removed, or there was nothing to remove
        // The stop is looked at only after an attempt, so even a thread already asked to stop
        // tries once.
        if (stop.SleepFor(ThumbnailDeleter::kRetryMs)) return false;
    }
    return false;
}

void ThumbnailDeleter::Delete(std::string path) {
    if (path.empty()) return;
    threads_.Start("thumbnail-delete", [path = std::move(path)](const platform::sys::StopToken& stop) {
        DeleteWithRetries(path, stop);
    });
}

}  // namespace kestrava
