#pragma once
// The media-file source (kind 2): plays a video file on its layer and hands the file's sound,
// as signed 16-bit stereo at 44100 Hz, to the sink the application gave it. A playback runs on
// six threads (reader, two decoders, two senders) that start with start and end with stop, at
// the end of a file that does not loop, or when the file cannot be played (a box says why). The
// file can loop, be paused and be moved to a position in milliseconds.
//
//   auto* file = static_cast<IVideoFileSource*>(context->createSource(kKindMediaFile));
//   file->setPath("/home/me/Videos/intro.mp4");
//   file->start();
//   file->seek(5000);
#include <cstddef>
#include <functional>
#include <memory>

#include "platform/sys/thread.h"
#include "video/compositor/capture_source.h"
#include "video/compositor/source_registry.h"

namespace vcapture {

struct PlaybackControl;

class IVideoFileSource : public ICaptureSource {
public:
    IVideoFileSource() : ICaptureSource(nullptr, kKindMediaFile) {}
    // The path with its terminating zero, cut to the buffer's size.
    virtual void getUrl(char* buffer, size_t size) const = 0;
    // getSize: the video's size once the file is open (1280 x 720 before); getFrameRate: the
    // file's frame rate.
    virtual int32_t getLength() const = 0;    // ms; 0 when the file has no known duration
    virtual int32_t getPosition() const = 0;  // ms; follows the sound (0 for a file without)
    virtual void seek(int32_t ms) = 0;
    virtual bool getLoop() const = 0;
    virtual void setLoop(bool loop) = 0;
};

class CVideoFileSource : public IVideoFileSource {
public:
    explicit CVideoFileSource(CMMFLayer& layer);
    // Stops, then takes the layer off its canvas.
    ~CVideoFileSource() override;

    void setPath(const char* path) override;
    void getUrl(char* buffer, size_t size) const override;
    const Size* getSize() const override;
    double getFrameRate() const override;
    int32_t getLength() const override;
    int32_t getPosition() const override;
    void seek(int32_t ms) override;
    bool getLoop() const override;
    void setLoop(bool loop) override;
    bool isSeekable() const override { return true; }

    // Throws CKVExcept when the file does not exist or the reader cannot start.
    void start() override;
    // Ends the playback (3000 ms bound for the reader).
    void stop() override;
    bool isRunning() const override;
    void setPaused(bool paused) override;
    void setActive(bool active) override;
    void setVisible(bool visible) override;
    void setFlags(uint32_t flags) override;
    CMMFLayer* getLayer() override { return layer_; }

    // Tests: told the stream index of each decoder a seek flushes (from the next start on).
    void setDecoderFlushObserver(std::function<void(int)> observer);

private:
    void mirrorState();

    CMMFLayer* layer_;
    std::shared_ptr<PlaybackControl> control_;
    platform::sys::Thread reader_;
    std::function<void(int)> flushObserver_;
    mutable Size shownSize_;
};

class CVideoContext;
// The factory's creator of kind 2.
ICaptureSource* CreateVideoFileSource(CVideoContext& context, CMMFLayer& layer);

}  // namespace vcapture
