// The demultiplexer thread: runs one playback of a media file from open to end, reads packets
// into the decoders' queues, carries out seeks, loops at the end and shows what went wrong.
#include <exception>
#include <memory>
#include <system_error>

extern "C" {
#include <libavcodec/packet.h>
#include <libavformat/avformat.h>
}

#include "base/kv_except.h"
#include "base/logfile.h"
#include "base/stop_thread.h"
#include "platform/sys/thread.h"
#include "platform/ui/message_box.h"
#include "platform/x11/keep_awake.h"
#include "video/sources/media_playback.h"

namespace vcapture {

namespace {

constexpr uint32_t kDecoderStopMs = 1000;
constexpr uint32_t kSenderStopMs = 1000;
// At the end of the file: how often the reader looks whether everything read has played.
constexpr uint32_t kPlayOutPollMs = 5;
// Video packets queued from which the reader slows down.
constexpr size_t kSlowReadingAt = 21;

struct PacketDeleter {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};

class Demultiplexer {
public:
    explicit Demultiplexer(std::shared_ptr<MediaPlayback> playback) : playback_(std::move(playback)) {}

    void run() {
        MediaPlayback& p = *playback_;
        p.open();
        startWorker(videoDecoder_, "MediaVideoDecoder", &RunVideoDecoder, "Can't create video thread");
        if (p.hasAudio()) startWorker(audioDecoder_, "MediaAudioDecoder", &RunAudioDecoder, "Can't create audio thread");
        startWorker(videoSender_, "MediaVideoSender", &RunVideoSender, "Can't create fsender thread");
        startWorker(audioSender_, "MediaAudioSender", &RunAudioSender, "Can't create fsender thread");
        while (!p.control->stopped() && p.pauseWait()) {
            const int32_t target = p.control->seekTargetMs.exchange(-1);
            if (target >= 0) p.seek(target);
            if (!readPacket()) break;
            throttle();
        }
    }

    // Ends the workers and lets go of the playback; what it holds goes with its last owner.
    void end() {
        playback_->playbackStop.Set();
        StopThread(videoDecoder_, kDecoderStopMs);
        StopThread(audioDecoder_, kDecoderStopMs);
        StopThread(videoSender_, kSenderStopMs);
        StopThread(audioSender_, kSenderStopMs);
        playback_->videoPackets.clear();
        playback_->audioPackets.clear();
    }

private:
    void startWorker(platform::sys::Thread& thread, const char* name, void (*body)(MediaPlayback&),
                     const char* failure) {
        std::shared_ptr<MediaPlayback> playback = playback_;
        try {
            if (thread.Start(name, [playback, body](const platform::sys::StopToken&) { body(*playback); })) return;
        } catch (const std::system_error&) {
        }
        throw CKVExcept("%s", failure);
    }

    // False when playback ends here.
    bool readPacket() {
        MediaPlayback& p = *playback_;
        const int result = av_read_frame(p.input, packet_.get());
        if (result == AVERROR_EOF) return restartAtEnd();
        if (result < 0) throw CKVExcept("File read error");
        readSinceStart_ = true;
        if (packet_->stream_index == p.audioStream) {
            p.audioPackets.push(packet_.get());
            p.audioPacketAvailable.Set();
        } else if (packet_->stream_index == p.videoStream) {
            p.videoPackets.push(packet_.get());
            p.videoPacketAvailable.Set();
        }
        av_packet_unref(packet_.get());
        return true;
    }

    // At the end of the file the queued packets and decoded frames still play; then the file
    // starts again at 0 or the playback ends. False when it ends here.
    bool restartAtEnd() {
        MediaPlayback& p = *playback_;
        // A file that gives no packet between two ends would loop without pause: it ends instead.
        const bool loop = p.control->loop.load() && readSinceStart_;
        if (!loop) pushEndMarkers();
        if (!waitUntilPlayedOut() || !loop) {
            p.control->stop.Set();
            return false;
        }
        readSinceStart_ = false;
        p.seek(0);
        return true;
    }

    // An empty packet asks a decoder for the frames it still holds.
    void pushEndMarkers() {
        MediaPlayback& p = *playback_;
        av_packet_unref(packet_.get());
        packet_->stream_index = p.videoStream;
        p.videoPackets.push(packet_.get());
        p.videoPacketAvailable.Set();
        if (!p.hasAudio()) return;
        packet_->stream_index = p.audioStream;
        p.audioPackets.push(packet_.get());
        p.audioPacketAvailable.Set();
    }

    // Until both queues are empty and each ring is down to the frame that waits for a successor
    // which never comes; false when playback is stopped meanwhile.
    bool waitUntilPlayedOut() {
        MediaPlayback& p = *playback_;
        const auto playedOut = [&] {
            std::scoped_lock decoders(p.videoCodecLock, p.audioCodecLock);
            return p.videoPackets.empty() && p.audioPackets.empty() && p.videoFrames.size() <= 1 &&
                   p.audioFrames.size() <= 1;
        };
        while (!playedOut())
            if (p.control->stop.Wait(kPlayOutPollMs)) return false;
        return true;
    }

    void throttle() {
        MediaPlayback& p = *playback_;
        platform::sys::Event& stop = p.control->stop;
        while (p.videoPackets.full() || p.audioPackets.full()) {
            if (p.videoPackets.full() && p.hasAudio() && p.audioPackets.empty() && stop.Wait(p.perFrameMs(4000)))
                return;
            if (stop.Wait(p.perFrameMs(13000))) return;
        }
        if (p.videoPackets.size() >= kSlowReadingAt) stop.Wait(p.perFrameMs(3000));
    }

    std::shared_ptr<MediaPlayback> playback_;
    std::unique_ptr<AVPacket, PacketDeleter> packet_{av_packet_alloc()};
    bool readSinceStart_ = false;
    platform::sys::Thread videoDecoder_;
    platform::sys::Thread audioDecoder_;
    platform::sys::Thread videoSender_;
    platform::sys::Thread audioSender_;
};

void ShowProblem(const std::string& text, const char* caption, uint32_t icon) {
    platform::ui::GetMessageBox().ShowAsync(platform::ui::kNoWindow, text, caption, icon);
}

}  // namespace

void RunMediaPlayback(const std::shared_ptr<PlaybackControl>& control) {
    platform::x11::KeepAwake awake;
    Demultiplexer demultiplexer(std::make_shared<MediaPlayback>(control));
    try {
        demultiplexer.run();
    } catch (const CKVExcept& problem) {
        ShowProblem(problem.Message(), "Kestrava", platform::ui::MB_ICONWARNING);
    } catch (const std::exception& problem) {
        ShowProblem(problem.what(), "Kestrava error", platform::ui::MB_ICONWARNING);
    }
    demultiplexer.end();
    // The playback is over: the source reports not running from here on.
    control->stop.Set();
}

}  // namespace vcapture
