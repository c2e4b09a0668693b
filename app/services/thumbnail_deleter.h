#pragma once
// Deletes thumbnail files in the background, so that the UI thread never waits for a file that
// is still held: each deletion is tried up to 10 times, 100 ms apart, on a short-lived thread of
// its own, and a file that cannot be deleted by then stays. The caller takes the path before the
// scene it names can go, so no thread ever reads the project.
//
// UI thread. The destructor asks the remaining threads to stop and waits a bounded time.
#include <string>

#include "app/services/short_threads.h"

namespace kestrava {

class ThumbnailDeleter {
public:
    static constexpr int kTries = 10;
    static constexpr uint32_t kRetryMs = 100;

    // Starts the deletion of the file; an empty path does nothing.
    void Delete(std::string path);
    // Waits up to timeoutMs for every deletion started so far; true when all ended.
    bool WaitIdle(uint32_t timeoutMs) { return threads_.WaitIdle(timeoutMs); }

private:
    ShortThreads threads_;
};

// Deletes the file, trying up to `ThumbnailDeleter::kTries` times `kRetryMs` apart until it is
// gone; ends early when stop is asked. True when the file is gone.
bool DeleteWithRetries(const std::string& path, const platform::sys::StopToken& stop);

}  // namespace kestrava
