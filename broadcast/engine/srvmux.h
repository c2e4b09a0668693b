#pragma once
// One output of an encoder configuration: a destination with its own audio and video packet
// queues, consumed by the output's mux thread. The encoder threads add packets; the mux thread,
// the output's one consumer, waits on WorkEvent() for them and for a stop.
#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "broadcast/engine/packet.h"
#include "broadcast/stream_records.h"
#include "platform/sys/event.h"

namespace bcast {

// The statistics counters, numbered as in StreamStats (0-based here).
enum OutputCounter : size_t {
    kCounterPackets = 0,
    kCounterAverageBitRate,
    kCounterIntervalBitRate,
    kCounterFailedWrites,
    kCounterVideoBytes,
    kCounterAudioBytes,
    kCounterIntervalAudioBytes,
    kCounterIntervalVideoBytes,
    kCounterAudioQueued,
    kCounterVideoQueued,
    kCounterHeaderTick,
    kCounterLastRequestTick,
    kCounterDroppedPictures,
    kCounterCount
};

class srvmux {
public:
    static constexpr uint32_t kWritingStarted = 1u << 0;
    static constexpr uint32_t kWritingEnabled = 1u << 1;

    explicit srvmux(std::string url = "srvmux.mp4", std::string formatName = {});
    // An output that wrote its header stops counting as active when it goes.
    ~srvmux();
    srvmux(const srvmux&) = delete;
    srvmux& operator=(const srvmux&) = delete;

    const std::string& Url() const { return url_; }
    const std::string& FormatName() const { return formatName_; }
    int32_t Id() const { return id_; }
    void SetId(int32_t id) { id_ = id; }

    bool Stopped() const { return stop_; }
    // Sets the stop flag and wakes the mux thread.
    void Stop();
    // Set (auto-reset) when a packet is queued, the output is stopped or Wake() is called.
    platform::sys::Event& WorkEvent() { return work_; }
    void Wake() { work_.Set(); }
    uint32_t Flags() const { return flags_; }
    bool WritingEnabled() const { return (flags_ & kWritingEnabled) != 0; }
    // True when writing was off and is now on: the output resumes after a pause.
    bool SetWritingEnabled(bool on);
    // The container header is written: from now on the output receives packets and counts as
    // active. Sets the header tick counters.
    void MarkWritingStarted(uint64_t tickMs);

    // Appends to the audio ('a') or video queue while writing has started; else drops it.
    void Enqueue(char kind, std::unique_ptr<packet_t> packet);
    // Takes the oldest packet of the audio ('a') or video queue. An empty queue gives null and
    // releases its storage once.
    std::unique_ptr<packet_t> TakeFront(char kind);
    // The oldest packet without taking it, or null. Only the output's one consumer takes
    // packets, so it stays valid until that consumer takes it.
    const packet_t* PeekAudio();
    const packet_t* PeekVideo();
    size_t QueueSize(char kind);
    void ClearQueues();

    std::array<std::atomic<uint64_t>, kCounterCount>& Counters() { return counters_; }
    StreamStats StatsSnapshot() const;

private:
    std::deque<std::unique_ptr<packet_t>>& Queue(char kind) {
        return kind == 'a' ? audio_ : video_;
    }
    const packet_t* Peek(char kind);

    std::array<std::atomic<uint64_t>, kCounterCount> counters_{};
    std::string url_;
    std::string formatName_;
    std::atomic<bool> stop_{false};
    platform::sys::Event work_;
    std::atomic<uint32_t> flags_{kWritingEnabled};
    std::mutex lock_;
    std::deque<std::unique_ptr<packet_t>> audio_;
    std::deque<std::unique_ptr<packet_t>> video_;
    int32_t id_ = -1;
    bool drained_ = false;
};

}  // namespace bcast
