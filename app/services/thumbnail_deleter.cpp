#include "app/services/thumbnail_deleter.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <system_error>

namespace kestrava {

namespace {

constexpr uint32_t kStopWaitMs = 2000;

}  // namespace

ThumbnailDeleter::~ThumbnailDeleter() {
    for (auto& thread : threads_) thread->RequestStop();
    WaitIdle(kStopWaitMs);
}

void ThumbnailDeleter::Delete(std::string path) {
    if (path.empty()) return;
    std::erase_if(threads_, [](const auto& thread) { return thread->Finished() && thread->Join(0); });
    auto thread = std::make_unique<platform::sys::Thread>();
    thread->Start("thumbnail-delete", [path = std::move(path)](const platform::sys::StopToken& stop) {
        for (int attempt = 0; attempt < kTries; ++attempt) {
            std::error_code error;
            std::filesystem::remove(path, error);
            if (!error) return;  // removed, or there was nothing to remove
            if (stop.SleepFor(kRetryMs)) return;
        }
    });
    threads_.push_back(std::move(thread));
}

bool ThumbnailDeleter::WaitIdle(uint32_t timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    bool all = true;
    for (auto& thread : threads_) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        all = thread->Join(static_cast<uint32_t>(std::max<int64_t>(0, left.count()))) && all;
    }
    threads_.clear();
    return all;
}

}  // namespace kestrava
