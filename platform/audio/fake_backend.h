#pragma once
// An in-memory backend for tests: a scripted device list, captures that the test feeds by hand
// and playbacks whose queued slots the test plays by hand.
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
    // The newest open capture or playback, null when none is open.
    Capture* LastCapture();
    Playback* LastPlayback();
    size_t OpenCaptures();

    std::vector<CaptureDevice> ListCaptureDevices() override;
    std::unique_ptr<ICaptureStream> OpenCapture(const std::string& source, size_t chunkBytes, size_t chunkCount,
                                                CaptureCallback callback) override;
    std::unique_ptr<IPlaybackStream> OpenPlayback() override;

private:
    template <typename T>
    void Forget(std::vector<T*>& list, T* item);

    std::mutex lock_;
    std::vector<CaptureDevice> devices_;
    bool playbackAvailable_ = true;
    std::vector<Capture*> captures_;
    std::vector<Playback*> playbacks_;
};

}  // namespace platform::audio
