/*
 * Plays the slots of the ring on the default output. Two events on the loop thread lead to Pump:
 * the server asking for data, and the eventfd that Wake writes after a slot was queued. Both are
 * needed, because the server may ask while the ring is empty and the sound comes later.
 */
#include "platform/audio/pulse_playback.h"

#include <sys/eventfd.h>
#include <unistd.h>

namespace platform::audio {

namespace {
// About four blocks queued at the server: low delay for a monitor, room for scheduling noise.
constexpr uint32_t kTargetBytes = 4 * IPlaybackStream::kSlotBytes;
}  // namespace

// Non-blocking, so neither Wake nor the read in OnWake can hold up its thread.
PulsePlayback::PulsePlayback() : wakeFd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

bool PulsePlayback::Open() {
    if (wakeFd_ < 0 || !connection_.Connect("Kestrava playback")) return false;
    PulseConnection::Lock lock(connection_);
    pa_sample_spec sampleFormat = PcmSpec();
    stream_ = pa_stream_new(connection_.Context(), "Kestrava playback", &sampleFormat, nullptr);
    if (!stream_) return false;
    pa_stream_set_write_callback(stream_, OnWritable, this);
    pa_buffer_attr attr{};
    // The value -1 leaves a setting to the server; only the target length is chosen here.
    attr.maxlength = static_cast<uint32_t>(-1);
    attr.tlength = kTargetBytes;
    attr.prebuf = static_cast<uint32_t>(-1);
    attr.minreq = static_cast<uint32_t>(-1);
    attr.fragsize = static_cast<uint32_t>(-1);
    if (pa_stream_connect_playback(stream_, nullptr, &attr, PA_STREAM_ADJUST_LATENCY, nullptr, nullptr) < 0)
        return false;
    if (!connection_.AwaitReady(stream_)) return false;
    // Slots queued before this point are not lost: the eventfd keeps its count, so the event fires
    // as soon as the loop watches it.
    wakeEvent_ = connection_.Api()->io_new(connection_.Api(), wakeFd_, PA_IO_EVENT_INPUT, OnWake, this);
    return wakeEvent_ != nullptr;
}

PulsePlayback::~PulsePlayback() {
    if (connection_.Loop()) {
        PulseConnection::Lock lock(connection_);
        // The event goes before the descriptor it watches is closed below, and under the lock, so
        // no Pump is running meanwhile.
        if (wakeEvent_) connection_.Api()->io_free(wakeEvent_);
        if (stream_) {
            pa_stream_set_write_callback(stream_, nullptr, nullptr);
            pa_stream_set_state_callback(stream_, nullptr, nullptr);
            pa_stream_disconnect(stream_);
            pa_stream_unref(stream_);
        }
    }
    if (wakeFd_ >= 0) close(wakeFd_);
}

void PulsePlayback::Wake() {
    uint64_t one = 1;
    // A full counter already means "wake up"; nothing else can go wrong worth handling here.
    [[maybe_unused]] ssize_t written = write(wakeFd_, &one, sizeof one);
}

void PulsePlayback::OnWritable(pa_stream*, size_t, void* user) { static_cast<PulsePlayback*>(user)->Pump(); }

void PulsePlayback::OnWake(pa_mainloop_api*, pa_io_event*, int fd, pa_io_event_flags_t, void* user) {
    uint64_t count = 0;
    // Reading sets the counter back to zero; otherwise the event would fire again without end.
    // Several wakes may merge into one, which is enough as Pump takes all queued slots that fit.
    [[maybe_unused]] ssize_t got = read(fd, &count, sizeof count);
    static_cast<PulsePlayback*>(user)->Pump();
}

// Stops at the first slot not queued, so the writer must fill slots in ring order from 0; after
// slot 99 of 100 comes slot 0.
void PulsePlayback::Pump() {
    if (!stream_ || pa_stream_get_state(stream_) != PA_STREAM_READY) return;
    while (IsQueued(readSlot_) && pa_stream_writable_size(stream_) > 0) {
        // The server copies the bytes, so the slot is free again at once.
        pa_stream_write(stream_, SlotData(readSlot_), kSlotBytes, nullptr, 0, PA_SEEK_RELATIVE);
        Release(readSlot_);
        readSlot_ = (readSlot_ + 1) % kSlotCount;
    }
}

}  // namespace platform::audio
