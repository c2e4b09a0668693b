// The two decoder threads of a media-file playback: each takes packets from its queue, decodes
// them and moves the frames with their times into its ring, slowing down while the ring fills.
#include <cerrno>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "base/logfile.h"
#include "video/sources/media_playback.h"

namespace vcapture {

namespace {

// Decoded frames from which a decoder waits before decoding more.
constexpr uint64_t kFullishRing = 20;
constexpr uint64_t kNearlyFullRing = 38;
// Bound of each wait for work, so that pauses and stops are seen in time.
constexpr uint32_t kWorkWaitMs = 100;

struct DecoderSide {
    const char* started;
    const char* finished;
    const char* failed;
    AVCodecContext* decoder;
    int stream;
    PacketQueue& packets;
    FrameRing& frames;
    std::mutex& codecLock;
    platform::sys::Event& packetAvailable;
    platform::sys::Event& frameAvailable;
    bool slowsAtFullish;
    // The frame's stamp as its ring keeps it.
    FrameStamp (*stamp)(MediaPlayback& playback, const AVFrame& frame, const AVPacket& packet);
};

FrameStamp VideoStamp(MediaPlayback& p, const AVFrame& frame, const AVPacket&) {
    int64_t units = frame.pkt_dts;
    if (units == AV_NOPTS_VALUE) units = frame.pts;
    if (units == AV_NOPTS_VALUE) units = 0;
    double seconds = double(units) * p.videoTimeBase;
    if (seconds == 0.0)
        seconds = p.nextVideoTimestamp;
    // One frame at the file's rate, longer by half a frame for each repeat the picture asks for.
    const double frameSeconds = 1.0 / p.frameRate;
    p.nextVideoTimestamp = seconds + frameSeconds * (1.0 + frame.repeat_pict / 2.0);
    return {seconds, units, 0, frame.pkt_dts != AV_NOPTS_VALUE};
}

FrameStamp AudioStamp(MediaPlayback&, const AVFrame&, const AVPacket& packet) {
    return {0.0, packet.pts, packet.duration, packet.dts != AV_NOPTS_VALUE && packet.pts != AV_NOPTS_VALUE};
}

// Sleeps up to `ms` unless playback ends first; false when it ended.
bool Rest(MediaPlayback& p, uint32_t ms) { return !p.playbackStop.Wait(ms); }

// False when playback ended during the wait. `skipCycle` asks the caller to start over.
bool BackPressure(MediaPlayback& p, DecoderSide& side, bool& skipCycle) {
    skipCycle = false;
    if (side.slowsAtFullish && side.frames.size() > kFullishRing && !Rest(p, p.perFrameMs(1000))) return false;
    if (side.frames.size() <= kNearlyFullRing) return true;
    if (!Rest(p, p.perFrameMs(5000))) return false;
    if (side.frames.size() > kNearlyFullRing) {
        skipCycle = true;
        return Rest(p, p.perFrameMs(5000));
    }
    return true;
}

void Decode(MediaPlayback& p, DecoderSide& side, AVPacket& packet, AVFrame* frame) {
    const auto drain = [&] {
        int received;
        while ((received = avcodec_receive_frame(side.decoder, frame)) == 0) {
            side.frames.put(frame, side.stamp(p, *frame, packet));
            side.frameAvailable.Set();
        }
        if (received != AVERROR(EAGAIN) && received != AVERROR_EOF) g_logfile.PrintA("%s", side.failed);
    };
    // An empty packet marks the end of the file: the decoder gives up what it still holds.
    const AVPacket* sending = packet.size ? &packet : nullptr;
    int sent = avcodec_send_packet(side.decoder, sending);
    if (sent == AVERROR(EAGAIN)) {
        drain();
        sent = avcodec_send_packet(side.decoder, sending);
    }
    if (sent < 0 && sent != AVERROR(EAGAIN)) {
        g_logfile.PrintA("%s", side.failed);
        return;
    }
    drain();
}

void RunDecoder(MediaPlayback& p, DecoderSide side) {
    const char* path = p.control->path.c_str();
    g_logfile.PrintA(side.started, path);
    AVFrame* frame = av_frame_alloc();
    while (frame && !p.control->stopped() && p.pauseWait()) {
        const int woke = platform::sys::Event::WaitAny({&p.playbackStop, &side.packetAvailable}, kWorkWaitMs);
        if (woke == 0 || p.playbackStop.IsSet()) break;
        if (woke < 0) continue;
        bool skipCycle = false;
        if (!BackPressure(p, side, skipCycle)) break;
        if (skipCycle) continue;
        // Held from taking the packet until its frames are in the ring: a seek never flushes in
        // between, and a queue seen empty under it means nothing is on its way to the ring.
        std::lock_guard decoding(side.codecLock);
        AVPacket* packet = side.packets.pop();
        if (!packet) {
            side.packetAvailable.Reset();
            // A packet pushed between the empty pop and the reset is not lost.
            if (!side.packets.empty()) side.packetAvailable.Set();
            continue;
        }
        if (packet->stream_index != side.stream)
            g_logfile.PrintA("Error: Wrong packet type in video queue");
        else
            Decode(p, side, *packet, frame);
        av_packet_free(&packet);
    }
    av_frame_free(&frame);
    g_logfile.PrintA(side.finished, path);
}

}  // namespace

void RunVideoDecoder(MediaPlayback& p) {
    RunDecoder(p, {"Video decoder thread started [%s]", "Video decoder thread finished [%s]", "Video decoder error",
                   p.videoDecoder, p.videoStream, p.videoPackets, p.videoFrames, p.videoCodecLock,
                   p.videoPacketAvailable, p.videoFrameAvailable, true, &VideoStamp});
}

void RunAudioDecoder(MediaPlayback& p) {
    RunDecoder(p, {"Audio decoder thread started [%s]", "Audio decoder thread finished [%s]", "Audio decoder error",
                   p.audioDecoder, p.audioStream, p.audioPackets, p.audioFrames, p.audioCodecLock,
                   p.audioPacketAvailable, p.audioFrameAvailable, false, &AudioStamp});
}

}  // namespace vcapture
