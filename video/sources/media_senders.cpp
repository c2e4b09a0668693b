// The two sender threads of a media-file playback: the sound sender hands the sound to the sink
// in real time and keeps the audio clock; the picture sender times each picture against that
// clock and hands it to the layer.
#include <sys/resource.h>
#include <unistd.h>

#include <opencv2/core.hpp>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include "platform/sys/clock.h"
#include "video/compositor/layer.h"
#include "video/sources/media_playback.h"

namespace vcapture {

namespace {

// The longest wait for a frame before stop and pause are looked at again; the control's own stop
// event is not among those waited on.
constexpr uint32_t kWorkWaitMs = 100;
// 1024 samples at 44100 Hz last about 23.22 ms; this holds until a packet brings a duration of its
// own.
constexpr double kFirstBlockMs = 1000.0 * kSinkBlockSamples / kSinkRate;
// Above normal priority for the sound, as far as the system lets us.
constexpr int kSoundNice = -5;

// Takes frames out of the ring while playback runs and hands each to `present`.
template <typename Present>
void RunSender(MediaPlayback& p, FrameRing& ring, platform::sys::Event& frameAvailable, Present present) {
    AVFrame* frame = av_frame_alloc();
    while (frame && !p.control->stopped() && p.pauseWait()) {
        const int woke = platform::sys::Event::WaitAny({&p.playbackStop, &frameAvailable}, kWorkWaitMs);
        if (woke == 0 || p.playbackStop.IsSet()) break;
        if (woke < 0) continue;
        FrameStamp stamp;
        if (!ring.take(frame, stamp)) {
            // The ring keeps back its last frame until a successor comes. If the decoder puts that
            // second frame just before this reset, its signal is wiped, but the size of 2 sets it
            // again.
            frameAvailable.Reset();
            // A frame put between the failed take and the reset is not lost.
            if (ring.size() >= 2) frameAvailable.Set();
            continue;
        }
        // The time is taken before the work, so that converting and sending count towards the
        // picture's delay.
        present(*frame, stamp, platform::sys::MonotonicNs());
        av_frame_unref(frame);
    }
    av_frame_free(&frame);
}

// Planar 4:2:0 in 8 bits, or in 10 bits little-endian, is converted directly, any other format by
// the scaler. The buffers follow each frame's own size, which may differ from the one found at
// opening.
void Present(MediaPlayback& p, AVFrame& frame) {
    const int width = frame.width;
    const int height = frame.height;
    const auto format = AVPixelFormat(frame.format);
    const bool eightBit = format == AV_PIX_FMT_YUV420P || format == AV_PIX_FMT_YUVJ420P;
    if (eightBit || format == AV_PIX_FMT_YUV420P10LE) {
        p.bgra.resize(size_t(width) * size_t(height) * 4);
        p.directConversion.Convert(frame.data, frame.linesize, width, height,
                                   eightBit ? SampleDepth::k8Bit : SampleDepth::k10Bit, p.bgra.data());
        p.control->withLayer(
            [&](CMMFLayer& layer) { layer.sendFrame(p.bgra.data(), width, height, kPixelBgra32, nullptr); });
        return;
    }
    // Reuses the scaler while size and format stay the same and otherwise replaces it, so the
    // result must go back into p.scaler. On failure that is null and the picture is left out.
    p.scaler = sws_getCachedContext(p.scaler, width, height, format, width, height, AV_PIX_FMT_BGRA, SWS_BICUBIC,
                                    nullptr, nullptr, nullptr);
    if (!p.scaler) return;
    p.scaled.resize(size_t(width) * size_t(height) * 4);
    uint8_t* target[4] = {p.scaled.data(), nullptr, nullptr, nullptr};
    const int targetStride[4] = {width * 4, 0, 0, 0};
    sws_scale(p.scaler, frame.data, frame.linesize, 0, height, target, targetStride);
    // A view of p.scaled, not a copy, so the buffer must stay untouched until sendImage returns.
    const cv::Mat image(height, width, CV_8UC4, p.scaled.data());
    p.control->withLayer([&](CMMFLayer& layer) { layer.sendImage(image, nullptr, kPixelBgra32); });
}

}  // namespace

void RunVideoSender(MediaPlayback& p) {
    RunSender(p, p.videoFrames, p.videoFrameAvailable, [&](AVFrame& frame, const FrameStamp& stamp, int64_t takenNs) {
        // A negative delay drops the picture. Otherwise it is shown first and the rest of the
        // delay follows: 40 ms with 12 ms spent leaves a wait of 28, which the stop event can cut
        // short.
        double delay = PictureDelay(p.pictureTiming, stamp.seconds);
        if (p.hasAudio()) delay = SyncedDelay(delay, stamp.seconds, p.audioClock.load());
        if (delay < 0.0) return;
        Present(p, frame);
        const double spentMs = double(platform::sys::MonotonicNs() - takenNs) / 1e6;
        const double restMs = delay * 1000.0 - spentMs;
        if (restMs > 0.0) p.playbackStop.Wait(uint32_t(restMs));
    });
}

void RunAudioSender(MediaPlayback& p) {
    setpriority(PRIO_PROCESS, uint32_t(gettid()), kSoundNice);
    // 4096 bytes, used for both hand-overs of a frame, so the sink must be done with the data when
    // it returns.
    std::vector<uint8_t> block(size_t(kSinkBlockSamples) * kSinkChannels * kSinkBytesPerSample);
    double blockMs = kFirstBlockMs;
    SoundPace pace;
    const PlaybackControl& control = *p.control;
    RunSender(p, p.audioFrames, p.audioFrameAvailable, [&](AVFrame& frame, const FrameStamp& stamp, int64_t) {
        const int64_t positionMs =
            stamp.hasTimestamp ? int64_t(double(stamp.timestamp) * p.audioTimeBase * 1000.0) : 0;
        p.control->positionMs.store(int32_t(positionMs));
        // A packet without a duration keeps the previous block's.
        if (p.audioTimeBaseDen > 0 && stamp.duration > 0) blockMs = stamp.duration * p.audioTimeBase * 1000.0;

        int sent = 0;
        if (control.sink) {
            uint8_t* out[1] = {block.data()};
            const auto hand = [&](int samples) {
                SinkBlock record{block.data(), uint32_t(samples * kSinkChannels * kSinkBytesPerSample), positionMs,
                                 blockMs, control.sinkTrack, 0};
                control.sink(&record, control.sinkUser);
                sent += samples;
            };
            // At most 1024 samples a channel come out per call and the resampler keeps the rest
            // for the second: 1152 samples already at 44100 Hz leave as 1024 and then 128.
            const int converted = swr_convert(p.resampler, out, kSinkBlockSamples,
                                              const_cast<const uint8_t**>(frame.extended_data), frame.nb_samples);
            if (converted > 0) hand(converted);
            const int drained = swr_convert(p.resampler, out, kSinkBlockSamples, nullptr, 0);
            if (drained > 0) hand(drained);
        }

        // Reading clears the flag, so the pace starts afresh once and the time of a seek or pause
        // is not counted as lateness.
        if (p.restartSoundPace.exchange(false)) pace = SoundPace{};
        const int64_t sleepMs = BlockSleepMs(pace, platform::sys::MonotonicNs(), blockMs);
        if (sleepMs > 0) p.playbackStop.Wait(uint32_t(sleepMs));

        // Without a timestamp the clock advances by what the sink got: 1024 samples add about
        // 0.0232 s.
        if (stamp.hasTimestamp)
            p.audioClock.store(double(stamp.timestamp) * p.audioTimeBase);
        else
            p.audioClock.store(p.audioClock.load() + double(sent) / kSinkRate);
    });
}

}  // namespace vcapture
