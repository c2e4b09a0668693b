#pragma once
// One encoded packet queued to one output, with the fields the encoder gave it saved apart so
// that the muxer can put them back whatever happened to the packet meanwhile.
#include <cstdint>
#include <cstdio>

#include "broadcast/engine/ffmpeg.h"

namespace bcast {

struct packet_t {
    packet_t(PacketPtr encoded, int64_t mediaStampMs)
        : packet(std::move(encoded)),
          pts(packet->pts),
          dts(packet->dts),
          duration(packet->duration),
          streamIndex(packet->stream_index),
          mediaStamp(mediaStampMs) {}

    // The packet with the encoder's stamps, duration and stream index put back; null when the
    // record holds no packet.
    AVPacket* Restore();
    // A picture a decoder can start from.
    bool KeyFrame() const { return packet && (packet->flags & AV_PKT_FLAG_KEY); }

    PacketPtr packet;
    int64_t pts;
    int64_t dts;
    int64_t duration;
    int streamIndex;
    int64_t mediaStamp;  // milliseconds: the stamp of the input block that produced it
};

inline AVPacket* packet_t::Restore() {
    if (!packet) {
        std::fputs("--------->pkt except\n", stdout);
        return nullptr;
    }
    packet->pts = pts;
    packet->dts = dts;
    packet->duration = duration;
    packet->stream_index = streamIndex;
    return packet.get();
}

}  // namespace bcast
