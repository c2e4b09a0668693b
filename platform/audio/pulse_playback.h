#pragma once
// Playing queued slots on the default output. The writer only flips a slot's flag and pokes
// an eventfd; the loop thread moves queued slots to the server as it asks for data.
#include "platform/audio/pulse_connection.h"
#include "platform/audio/slot_ring.h"

namespace platform::audio {

class PulsePlayback final : public SlotRing {
public:
    PulsePlayback();
    ~PulsePlayback() override;
    bool Open();

protected:
    void Wake() override;

private:
    static void OnWritable(pa_stream* stream, size_t bytes, void* user);
    static void OnWake(pa_mainloop_api* api, pa_io_event* event, int fd, pa_io_event_flags_t flags, void* user);
    void Pump();

    PulseConnection connection_;
    pa_stream* stream_ = nullptr;
    pa_io_event* wakeEvent_ = nullptr;
    int wakeFd_ = -1;
    size_t readSlot_ = 0;  // touched only on the loop thread
};

}  // namespace platform::audio
