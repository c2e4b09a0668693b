#pragma once
// An in-memory backend for tests: a scripted device list, captures that the test feeds by hand
// (device captures in a scripted format) and playbacks whose queued slots the test plays by hand.
#include <mutex>
#include <vector>

#include "platform/audio/audio_backend.h"
#include "platform/audio/slot_ring.h"

namespace platform::audio {

class FakeAudioBackend final : public IAudioBackend, public std::enable_shared_from_this<FakeAudioBackend> {
public:
    class Capture final : public ICaptureStream {
    public:
        Capture(std::shared_ptr<FakeAudioBackend> owner, std::string source, size_t chunkBytes,
                CaptureCallback callback);
        ~Capture() override;
        const std::string& Source() const { return source_; }
        size_t ChunkBytes() const { return chunkBytes_; }
        // Hands the bytes to the capture's callback as one recorded chunk, on the caller's thread.
        void Deliver(const uint8_t* data, size_t bytes) { callback_(data, bytes); }

    private:
        std::shared_ptr<FakeAudioBackend> owner_;
        std::string source_;
        size_t chunkBytes_;
        CaptureCallback callback_;
    };

    class DeviceCapture final : public IDeviceCapture {
    public:
        DeviceCapture(std::shared_ptr<FakeAudioBackend> owner, std::string source, DeviceFormat format);
        ~DeviceCapture() override;
        const std::string& Source() const { return source_; }
        // Keeps the bytes for the next Read, as a device records them.
        void Record(const uint8_t* data, size_t bytes);
        // Ends the stream as a device that went away: every later Read fails.
        void End();
        DeviceFormat Format() const override { return format_; }
        bool Read(std::vector<uint8_t>& out) override;

    private:
        std::shared_ptr<FakeAudioBackend> owner_;
        std::string source_;
        DeviceFormat format_;
        std::mutex lock_;
        std::vector<uint8_t> recorded_;
        bool ended_ = false;
    };

    class Playback final : public SlotRing {
    public:
        explicit Playback(std::shared_ptr<FakeAudioBackend> owner);
        ~Playback() override;
        // Plays up to maxSlots queued slots in ring order, appending their bytes to Played().
        size_t Play(size_t maxSlots = kSlotCount);
        const std::vector<uint8_t>& Played() const { return played_; }

    private:
        std::shared_ptr<FakeAudioBackend> owner_;
        size_t readSlot_ = 0;
        std::vector<uint8_t> played_;
    };

    void SetDevices(std::vector<CaptureDevice> devices);
    void SetPlaybackAvailable(bool available);
    // The format of every device capture opened from now on; channels 0 makes them fail to open.
    void SetDeviceFormat(DeviceFormat format);
    // The newest open capture or playback, null when none is open.
    Capture* LastCapture();
    DeviceCapture* LastDeviceCapture();
    Playback* LastPlayback();
    size_t OpenCaptures();

    std::vector<CaptureDevice> ListCaptureDevices() override;
    std::unique_ptr<ICaptureStream> OpenCapture(const std::string& source, size_t chunkBytes, size_t chunkCount,
                                                CaptureCallback callback) override;
    std::unique_ptr<IDeviceCapture> OpenDeviceCapture(const std::string& source, uint32_t readPeriodMs,
                                                      uint32_t backlogMs) override;
    std::unique_ptr<IPlaybackStream> OpenPlayback() override;

private:
    template <typename T>
    void Forget(std::vector<T*>& list, T* item);

    std::mutex lock_;
    std::vector<CaptureDevice> devices_;
    bool playbackAvailable_ = true;
    DeviceFormat deviceFormat_{2, 48000};
    std::vector<Capture*> captures_;
    std::vector<DeviceCapture*> deviceCaptures_;
    std::vector<Playback*> playbacks_;
};

}  // namespace platform::audio
