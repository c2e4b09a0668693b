#include "app/services/thumbnail_writer.h"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <set>
#include <system_error>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "app/commands/scene_capture_context.h"
#include "app/services/thumbnail_deleter.h"
#include "base/logfile.h"
#include "base/protocol/private_messages.h"
#include "platform/ui/window.h"
#include "video/compositor/video_context.h"

namespace kestrava {

namespace {

namespace fs = std::filesystem;

// Asks the canvas for its next frame at the path while the scene lives and is active or
// starting; false when it was not asked.
bool AskSnapshot(SharedCaptureContext& context, const std::string& path) {
    bool asked = false;
    context.Use([&](vcapture::ICaptureContext& live) {
        if (live.isActive() || live.isStarting()) asked = live.takeSnapshot(path.c_str());
    });
    return asked;
}

// Checks up to `tries` times, `kStepMs` apart, until `done` holds; false when it never did or
// stop came.
template <class Done>
bool PollUntil(int tries, const platform::sys::StopToken& stop, Done done) {
    for (int attempt = 1;; ++attempt) {
        if (done()) return true;
        if (attempt == tries || stop.SleepFor(ThumbnailWriter::kStepMs)) return false;
    }
}

// The snapshot as a colour picture; the canvas thread may still be writing it, so a picture
// without rows or columns is read again.
cv::Mat ReadSnapshot(const std::string& path, const platform::sys::StopToken& stop) {
    cv::Mat picture;
    PollUntil(1 + ThumbnailWriter::kTries, stop, [&] {
        picture = cv::imread(path, cv::IMREAD_COLOR);
        return picture.rows > 0 && picture.cols > 0;
    });
    return picture;
}

// The snapshot scaled to the asked height at its own aspect, written to the job's path; the
// window is told unless no picture could be read.
void ScaleSnapshot(const ThumbnailJob& job, const std::string& snapshot, const platform::sys::StopToken& stop) {
    try {
        const cv::Mat picture = ReadSnapshot(snapshot, stop);
        if (picture.empty()) return;
        const double aspect = double(picture.cols) / double(picture.rows);
        const auto width = static_cast<int32_t>(std::trunc(double(job.height) * aspect));
        if (width <= 0 || width > ThumbnailWriter::kMaxSide) return;
        cv::Mat thumbnail;
        cv::resize(picture, thumbnail, cv::Size(width, job.height), 0, 0, cv::INTER_LINEAR);
        // The write's result is not looked at: the window reloads whatever file is there.
        cv::imwrite(job.path, thumbnail);
    } catch (const cv::Exception&) {
        return;  // the codec refused the picture: the previous thumbnail stays, nobody is told
    }
    if (job.window != platform::ui::kNoWindow)
        platform::ui::PostMessageOwned(job.window, ui::WM_THUMBNAIL_READY, 0, std::make_unique<std::string>(job.path));
}

void WriteThumbnail(const ThumbnailJob& job, const platform::sys::StopToken& stop) {
    if (stop.SleepFor(ThumbnailWriter::kStepMs)) return;
    if (job.width <= 0 || job.height <= 0 || job.width > ThumbnailWriter::kMaxSide ||
        job.height > ThumbnailWriter::kMaxSide) {
        g_logfile.PrintW("Thumbnail save error: size not specified");
        return;
    }
    if (!job.context || !job.context->Use([](vcapture::ICaptureContext&) {})) {
        g_logfile.PrintW("Thumbnail save error: scene not found");
        return;
    }
    const fs::path folder = fs::path(job.path).parent_path();
    std::error_code error;
    fs::create_directories(folder, error);
    if (error) return;
    const std::string temporary = (folder / ("~" + job.sceneId + ".png")).string();
    // A snapshot left by an earlier run that failed would otherwise pass for the new one.
    fs::remove(temporary, error);
    if (!AskSnapshot(*job.context, temporary)) return;
    if (stop.SleepFor(ThumbnailWriter::kStepMs)) return;
    if (!PollUntil(ThumbnailWriter::kTries, stop, [&] { return fs::exists(temporary, error); })) return;
    if (stop.SleepFor(ThumbnailWriter::kStepMs)) return;
    ScaleSnapshot(job, temporary, stop);
    DeleteWithRetries(temporary, stop);
}

}  // namespace

// Tickets handed out on the UI thread in request order; a run waits until every earlier ticket
// is done, and its own ticket is done once it ended, gave up or never started.
class ThumbnailWriter::SceneTurns {
public:
    uint64_t Take() {
        std::lock_guard<std::mutex> guard(lock_);
        return next_++;
    }
    // False when stop came before the turn.
    bool Wait(uint64_t ticket, const platform::sys::StopToken& stop) {
        std::unique_lock<std::mutex> guard(lock_);
        while (serving_ != ticket) {
            if (stop.StopRequested()) return false;
            // The stop request sets no condition here: look at it every step.
            turn_.wait_for(guard, std::chrono::milliseconds(kStepMs));
        }
        return true;
    }
    void Done(uint64_t ticket) {
        {
            std::lock_guard<std::mutex> guard(lock_);
            done_.insert(ticket);
            while (done_.erase(serving_)) ++serving_;
        }
        turn_.notify_all();
    }

private:
    std::mutex lock_;
    std::condition_variable turn_;
    uint64_t next_ = 0;
    uint64_t serving_ = 0;
    std::set<uint64_t> done_;  // ended out of turn: stopped while waiting
};

std::shared_ptr<ThumbnailWriter::SceneTurns> ThumbnailWriter::TurnsOf(const std::string& sceneId) {
    std::erase_if(turns_, [](const auto& entry) { return entry.second.use_count() == 1; });
    auto& turns = turns_[sceneId];
    if (!turns) turns = std::make_shared<SceneTurns>();
    return turns;
}

bool ThumbnailWriter::Write(ThumbnailJob job) {
    std::shared_ptr<SceneTurns> turns = TurnsOf(job.sceneId);
    const uint64_t ticket = turns->Take();
    const bool started =
        threads_.Start("thumbnail-write", [job = std::move(job), turns, ticket](const platform::sys::StopToken& stop) {
            if (turns->Wait(ticket, stop)) WriteThumbnail(job, stop);
            turns->Done(ticket);
        });
    if (!started) turns->Done(ticket);
    return started;
}

}  // namespace kestrava
