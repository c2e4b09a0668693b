#include "app/frame_handoff.h"

#include "app/app.h"
#include "video/compositor/video_threads.h"

namespace kestrava {

namespace {
constexpr int64_t kNsPerMs = 1000000;  // the performance counter counts nanoseconds
}  // namespace

bool FrameHandoff::InstallStreamer(std::shared_ptr<IFrameStreamer> streamer) {
    // Replacing one here would let the canvas thread's lease delete it.
    if (!streamer_.Empty()) return false;
    const int64_t now = clock_.Ns();
    startStamp_ = now;
    latestStamp_ = now;
    streamer_.Put(std::move(streamer));
    return true;
}

std::shared_ptr<IFrameStreamer> FrameHandoff::RemoveStreamer() { return streamer_.Take(); }

void FrameHandoff::CreateOutputOnce(std::atomic<bool>& failed) {
    if (!output_.Empty() || failed) return;
    // Nothing may leave the canvas thread: an output that cannot be made counts as a failure.
    try {
        auto output = std::make_shared<vcapture::CVirtualDriverInterface>();
        if (output->Init()) {
            output_.Put(std::move(output));
            return;
        }
        output->Destroy();
    } catch (...) {
    }
    failed = true;
}

void FrameHandoff::OnFrame(const vcapture::FrameReadyInfo& frame, int64_t composedNs) {
    // A frame without pixels would make the broadcaster copy from nowhere.
    if (frame.pixels) {
        const auto streamer = streamer_.Use();
        if (streamer && (streamer->IsAnyStreamActive() || streamer->IsRecording())) {
            const int64_t now = clock_.Ns();
            latestStamp_ = now;
            // The broadcaster stamps the picture with the time its pass stands for, so a late pass
            // neither stretches nor squeezes the stream's time line.
            streamer->SetVideoFrame(frame.pixels, frame.width * frame.height * 3,
                                    (composedNs ? composedNs : now) / kNsPerMs);
        }
    }
    CreateOutputOnce(callbackFailed_);
    const auto output = output_.Use();
    if (!output || !frame.pixels) return;
    int32_t channels = 0;
    if (frame.pixelLayout == vcapture::kPixelLayoutBgr24) channels = 3;
    if (frame.pixelLayout == vcapture::kPixelLayoutBgra32) channels = 4;
    // The camera takes colour pictures only: any other layout is not sent.
    if (channels == 0) return;
    // The canvas thread goes on whatever happens: a frame the output cannot take is dropped.
    try {
        output->SendFrame({frame.pixels, frame.width, frame.height, frame.stride, channels});
    } catch (...) {
    }
}

bool FrameHandoff::FramesWanted() {
    CreateOutputOnce(predicateFailed_);
    if (!streamer_.Empty()) return true;
    const auto output = output_.Use();
    return output && output->OpenedFormats() != 0;
}

int64_t FrameHandoff::GetTimeMs() {
    const int64_t now = clock_.Ns();
    latestStamp_ = now;
    return (now - startStamp_) / kNsPerMs;
}

void FrameHandoff::DestroyOutput() {
    if (const std::shared_ptr<vcapture::CVirtualDriverInterface> output = output_.Take()) output->Destroy();
}

// The instance mutex is taken before any canvas exists and kept until the last one is gone.
void CApp::OnFrame(const vcapture::FrameReadyInfo& frame) {
    if (!ownsInstance_) return;
    handoff_.OnFrame(frame, vcapture::PassTimeNs());
}

void MemoryRendererCallback(const vcapture::FrameReadyInfo* frame, void* context) {
    if (context && frame) static_cast<CApp*>(context)->OnFrame(*frame);
}

int32_t FramesWanted() {
    CApp* app = CApp::Instance();
    return app && app->Handoff().FramesWanted() ? 1 : 0;
}

}  // namespace kestrava
