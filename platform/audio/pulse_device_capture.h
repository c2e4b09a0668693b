#pragma once
// Recording one server source as float stereo at its own rate, read by the owner when it likes:
// unread sound waits in the stream's queue.
#include "platform/audio/audio_backend.h"
#include "platform/audio/pulse_connection.h"

namespace platform::audio {

class PulseDeviceCapture final : public IDeviceCapture {
public:
    PulseDeviceCapture() = default;
    ~PulseDeviceCapture() override;
    bool Open(const std::string& source, uint32_t readPeriodMs, uint32_t backlogMs);

    DeviceFormat Format() const override { return format_; }
    bool Read(std::vector<uint8_t>& out) override;

private:
    PulseConnection connection_;
    pa_stream* stream_ = nullptr;
    DeviceFormat format_;
};

}  // namespace platform::audio
