#pragma once
// One playback of a media file: the open input, the decoders, the converters, the queues and
// rings between the threads, and the events they wait on. The demultiplexer thread builds it;
// every playback thread co-owns it, and whatever it holds is freed once the last of them lets go.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/sys/event.h"
#include "video/sources/frame_ring.h"
#include "video/sources/packet_queue.h"
#include "video/sources/playback_control.h"
#include "video/sources/playback_pacing.h"
#include "video/sources/yuv420_to_bgra.h"

struct AVCodecContext;
struct AVFormatContext;
struct AVPacket;
struct SwrContext;
struct SwsContext;

namespace vcapture {

// The sound every sink receives: signed 16-bit stereo at 44100 Hz, in blocks of 1024 samples.
inline constexpr int kSinkRate = 44100;
inline constexpr int kSinkChannels = 2;
inline constexpr int kSinkBytesPerSample = 2;
inline constexpr int kSinkBlockSamples = 1024;

struct MediaPlayback {
    explicit MediaPlayback(std::shared_ptr<PlaybackControl> control);
    ~MediaPlayback();
    MediaPlayback(const MediaPlayback&) = delete;
    MediaPlayback& operator=(const MediaPlayback&) = delete;

    // Opens the file, picks and opens the decoders and prepares the converters; publishes the
    // frame rate, size and length on the control. Throws CKVExcept with the text for the box.
    void open();

    // Every worker asks at the top of its loop: while the source is paused, inactive or hidden,
    // the decoded frames are freed and the worker waits; false when playback is to stop.
    bool pauseWait();
    // Moves the input to `ms` from the start: queues and rings emptied, the sound's clock and
    // pace started again; decoders are flushed for a target past the start only.
    void seek(int32_t ms);
    // `factor` / frame rate, in whole milliseconds: the throttles' waits.
    uint32_t perFrameMs(double factor) const;
    bool hasAudio() const { return audioStream >= 0; }

    std::shared_ptr<PlaybackControl> control;

    AVFormatContext* input = nullptr;
    AVCodecContext* videoDecoder = nullptr;
    AVCodecContext* audioDecoder = nullptr;
    int videoStream = -1;
    int audioStream = -1;
    double frameRate = 25.0;
    double videoTimeBase = 0.0;  // seconds per stream unit
    int audioTimeBaseDen = 0;
    double audioTimeBase = 0.0;

    SwsContext* scaler = nullptr;
    std::vector<uint8_t> scaled;  // the scaler's BGRA picture
    SwrContext* resampler = nullptr;
    std::vector<uint8_t> bgra;    // the direct conversions' picture
    Yuv420ToBgra directConversion;

    PacketQueue videoPackets{40};
    PacketQueue audioPackets{100};
    FrameRing videoFrames;
    FrameRing audioFrames;
    // A decoder holds its lock from taking a packet until its frames are in the ring; a seek
    // takes it to flush, the end of the file to see that nothing is on its way.
    std::mutex videoCodecLock;
    std::mutex audioCodecLock;

    // All manual reset, not set at the start.
    platform::sys::Event playbackStop{true, false};
    platform::sys::Event videoPacketAvailable{true, false};
    platform::sys::Event audioPacketAvailable{true, false};
    platform::sys::Event videoFrameAvailable{true, false};
    platform::sys::Event audioFrameAvailable{true, false};

    // The video decoder's expected next timestamp and the video sender's timing (seconds).
    double nextVideoTimestamp = 0.0;
    PictureTiming pictureTiming;
    // Seconds of the sound last sent; 0 until the first sound after the start or a seek.
    std::atomic<double> audioClock{0.0};
    // Set by seeks and pauses; the sound sender starts its lateness count again.
    std::atomic<bool> restartSoundPace{false};
};

// The thread bodies. The demultiplexer runs one playback from open to end and owns the others.
void RunMediaPlayback(const std::shared_ptr<PlaybackControl>& control);
void RunVideoDecoder(MediaPlayback& playback);
void RunAudioDecoder(MediaPlayback& playback);
void RunVideoSender(MediaPlayback& playback);
void RunAudioSender(MediaPlayback& playback);

}  // namespace vcapture
