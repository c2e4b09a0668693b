#pragma once
// One encoded packet queued to one output, with the fields the encoder gave it saved apart so
// that the muxer can put them back whatever happened to the packet meanwhile.
#include <cstdint>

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

    PacketPtr packet;
    int64_t pts;
    int64_t dts;
    int64_t duration;
    int streamIndex;
    int64_t mediaStamp;  // milliseconds: the stamp of the input block that produced it
};

}  // namespace bcast
