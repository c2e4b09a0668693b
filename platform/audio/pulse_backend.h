#pragma once
// The backend on the PulseAudio client library (also served by PipeWire's pulse server).
#include "platform/audio/audio_backend.h"

namespace platform::audio {

class PulseBackend final : public IAudioBackend {
public:
    std::vector<CaptureDevice> ListCaptureDevices() override;
    std::unique_ptr<ICaptureStream> OpenCapture(const std::string& source, size_t chunkBytes, size_t chunkCount,
                                                CaptureCallback callback) override;
    std::unique_ptr<IDeviceCapture> OpenDeviceCapture(const std::string& source, uint32_t readPeriodMs,
                                                      uint32_t backlogMs) override;
    std::unique_ptr<IPlaybackStream> OpenPlayback() override;
};

}  // namespace platform::audio
