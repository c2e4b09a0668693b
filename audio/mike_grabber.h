#pragma once
// Captures one audio input device as 44100 Hz 16-bit stereo in buffers of 25 ms and pushes the
// sound into the scene's mixer in pieces of exactly 4096 bytes (one mixer block) under its own
// track id. Bytes left over from a buffer are carried into the next piece.
#include <atomic>
#include <memory>
#include <mutex>

#include "audio/audio_block.h"
#include "audio/microphone.h"
#include "platform/audio/audio_backend.h"
#include "platform/sys/thread.h"

namespace acapture {

class ICaptureContext;

class CMikeGrabber : public IMicrophone {
public:
    static constexpr size_t kPieceBytes = 4096;
    static constexpr size_t kBufferBytes = platform::audio::kBytesPerSecond / 40;  // 25 ms
    static constexpr size_t kBufferCount = 10;

    explicit CMikeGrabber(ICaptureContext* context);
    ~CMikeGrabber() override;

    // Opens the device the device path names, or, without a path, the one the device id
    // numbers; an empty id starts nothing. A device that is not there (gone since the list was
    // read, or an id that is no number) captures nothing.
    void start() override;
    // Ends capture and waits for the capture thread.
    void stop() override;
    void pauseSource() override { paused_ = true; }
    void resumeSource() override { paused_ = false; }
    bool isRunning() override { return thread_.Joinable(); }
    bool isPaused() override { return paused_; }
    void setDeviceId(const char* id) override;
    void setDevicePath(const char* path) override;

    // The device number of the last start (-1 before the first and for an id that is no number).
    int32_t getDeviceNumber() const { return deviceNumber_; }
    // Bytes waiting to lead the next piece.
    size_t getCarryCount() const { return carryCount_; }

    // Takes one recorded buffer, as the capture device hands it over.
    void onBuffer(const uint8_t* data, size_t bytes);

private:
    IAudioMixer* trackMixer() const override;
    void capture(const platform::sys::StopToken& stop, const std::string& path);
    void push(const uint8_t* piece);

    ICaptureContext* context_;
    platform::sys::Thread thread_;
    std::atomic<int32_t> deviceNumber_{-1};
    std::mutex lock_;  // the buffer handler only tries it: tear-down never waits for capture
    std::unique_ptr<platform::audio::ICaptureStream> stream_;
    AudioLevelInfo levelInfo_{1, nullptr, nullptr, 0.0f};
    std::atomic<bool> paused_{false};
    uint8_t carry_[kPieceBytes] = {};
    size_t carryCount_ = 0;
};

}  // namespace acapture
