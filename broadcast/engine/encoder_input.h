#pragma once
// The seam between an encoder thread and the encoder configuration it works for: where its raw
// input comes from, where its holder is published and where its packets go.
#include <cstdint>
#include <memory>

#include "broadcast/engine/endata.h"
#include "broadcast/engine/ffmpeg.h"

namespace bcast {

class EncoderHolder;

class IEncoderInput {
public:
    virtual ~IEncoderInput() = default;
    // The configuration's stop flag.
    virtual bool StopRequested() const = 0;
    // The oldest waiting input block, or null when none waits.
    virtual std::shared_ptr<endata_t> TakeInput() = 0;
    // Makes the open encoder's holder visible to the muxers.
    virtual void PublishHolder(const std::shared_ptr<EncoderHolder>& holder) = 0;
    // Hands one encoded packet, stamped with the media time of its input, to the outputs.
    virtual void DeliverPacket(int64_t mediaStampMs, PacketPtr packet) = 0;
};

}  // namespace bcast
