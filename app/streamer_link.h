#pragma once
// The broadcaster as the canvas thread, the mixer threads and the main loop's statistics reach
// it: one object over the application's streamer that the frame hand-off, the audio routes and
// the application hold, so the streamer is swapped in and out in one piece. The application creates and deletes it under its streams
// lock on the UI or stream-starter thread; the other threads only keep it for one call. Its end
// is an event, so the application can wait for the last such call before it deletes the streamer.
#include <memory>

#include "app/diagnostics.h"
#include "app/frame_handoff.h"
#include "broadcast/streamer.h"
#include "platform/sys/event.h"
#include "project/audio_routes.h"

namespace kestrava {

class StreamerLink final : public IFrameStreamer, public IAudioBroadcast, public IStreamStatsSource {
public:
    explicit StreamerLink(std::shared_ptr<bcast::IStreamer> streamer) : streamer_(std::move(streamer)) {}
    ~StreamerLink() override { released_->Set(); }
    StreamerLink(const StreamerLink&) = delete;
    StreamerLink& operator=(const StreamerLink&) = delete;

    // Set once the last holder has let the link go.
    std::shared_ptr<platform::sys::Event> Released() const { return released_; }

    bool IsAnyStreamActive() override { return streamer_->IsAnyStreamActive(); }
    bool IsRecording() override { return streamer_->IsRecording(); }
    void SetVideoFrame(const uint8_t* pixels, int32_t byteCount, int64_t composedMs) override {
        streamer_->SetVideoFrame(pixels, static_cast<size_t>(byteCount), composedMs);
    }
    void PushAudio(const void* samples, uint32_t bytes, int64_t timeMs) override {
        streamer_->PushAudio(static_cast<const uint8_t*>(samples), bytes, timeMs);
    }

    int32_t GetStreamCount() override { return streamer_->GetStreamCount(); }
    bool GetStreamStats(int32_t index, StreamStats& stats) override { return streamer_->GetStreamStats(index, stats); }
    std::string GetStreamUrl(int32_t index) override {
        StreamSettings settings;
        streamer_->GetStreamId(index, &settings);
        return settings.url.value_or("");
    }

private:
    std::shared_ptr<bcast::IStreamer> streamer_;
    std::shared_ptr<platform::sys::Event> released_ = std::make_shared<platform::sys::Event>(true);
};

}  // namespace kestrava
