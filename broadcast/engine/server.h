#pragma once
// One encoder configuration: its two input queues and encoder threads, encoding once for every
// output whose settings match it. Callable from any thread. The encoder threads wait on
// InputEvent() for input and for a stop; the mux threads wait on their output's work event,
// which a published holder and a stop of the configuration also set.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "broadcast/engine/ffmpeg.h"
#include "broadcast/engine/rgb_encoder.h"
#include "broadcast/engine/srvmux.h"
#include "broadcast/stream_records.h"
#include "platform/sys/event.h"

namespace bcast {

class server : public std::enable_shared_from_this<server> {
public:
    server(const StreamFormat& format, const StreamSettings& settings);

    // Output `url` with its format name; null when it cannot be made (see the restream rules).
    std::shared_ptr<srvmux> ServerAddOutput(const std::string& url, const std::string& formatName);
    // Starts the audio and the video encoder thread, once; rethrows a failure to start them.
    void ServerStartEncoders();
    bool ServerRemoveOutput(int32_t id);
    std::shared_ptr<srvmux> ServerFindOutput(int32_t id);
    bool ServerSetOutputWriting(int32_t id, bool on);
    // Queues one encoded packet for every output: a clone for each but the last in id order.
    void ServerDistributePacket(char kind, int64_t mediaStamp, PacketPtr packet);
    // An output that starts writing asks for a key frame, so that it need not wait for the
    // encoder's next scheduled one; requests before the video encoder takes one count once.
    void RequestKeyFrame() { keyFrameWanted_ = true; }
    bool TakeKeyFrameRequest() { return keyFrameWanted_.exchange(false); }

    // Queues a shared input block when the configuration has outputs; false when it has none.
    // At most kMaxQueuedPictures pictures wait: when the video encoder falls behind, the oldest
    // waiting picture makes room and counts as dropped on every output.
    bool QueueInput(char kind, const std::shared_ptr<endata_t>& block);
    static constexpr size_t kMaxQueuedPictures = 8;
    // The oldest waiting input block of the kind, or null.
    std::shared_ptr<endata_t> TakeInput(char kind);

    size_t OutputCount();
    int32_t LastOutputId();
    bool EncodersStarted();

    rgb_encoder& Input(char kind) { return kind == 'a' ? audioInput_ : videoInput_; }
    // Set (auto-reset) when a block of the kind is queued and when the configuration stops.
    platform::sys::Event& InputEvent(char kind) { return kind == 'a' ? audioQueued_ : videoQueued_; }
    // Makes an open encoder's holder visible to the muxers and wakes those that wait for it.
    void PublishHolder(char kind, const std::shared_ptr<EncoderHolder>& holder);
    bool Stopped() const { return stop_; }
    // Sets the stop flag and wakes the encoder threads and every output's mux thread.
    void Stop();
    bool IsRestream() const { return restream_; }
    void SetRestream() { restream_ = true; }
    const StreamFormat& Format() const { return format_; }
    const StreamSettings& Settings() const { return settings_; }

private:
    std::atomic<bool> stop_{false};
    rgb_encoder audioInput_;
    rgb_encoder videoInput_;
    platform::sys::Event audioQueued_;
    platform::sys::Event videoQueued_;
    size_t outputCount_ = 0;
    std::mutex lock_;
    std::map<int32_t, std::shared_ptr<srvmux>> outputs_;
    int32_t lastOutputId_ = -1;
    bool encodersStarted_ = false;
    size_t pendingAudio_ = 0;
    size_t pendingVideo_ = 0;
    std::atomic<bool> restream_{false};
    std::atomic<bool> keyFrameWanted_{false};
    const StreamFormat format_;
    const StreamSettings settings_;
};

}  // namespace bcast
