/*
 * Declares a capture stream that owns its server connection and the one chunk being filled.
 */
#pragma once
// Recording one server source into whole chunks.
#include <vector>

#include "platform/audio/audio_backend.h"
#include "platform/audio/pulse_connection.h"

namespace platform::audio {

class PulseCapture final : public ICaptureStream {
public:
    PulseCapture(size_t chunkBytes, CaptureCallback callback);
    ~PulseCapture() override;
    bool Open(const std::string& source, size_t chunkCount);

private:
    static void OnRead(pa_stream* stream, size_t bytes, void* user);
    void Take(const uint8_t* data, size_t bytes);

    // Destroyed last of the members, so callback_ and chunk_ are gone before the loop thread
    // stops; the destructor must detach OnRead before that.
    PulseConnection connection_;
    pa_stream* stream_ = nullptr;
    CaptureCallback callback_;
    std::vector<uint8_t> chunk_;
    size_t fill_ = 0;
};

}  // namespace platform::audio
