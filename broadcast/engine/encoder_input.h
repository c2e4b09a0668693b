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
    // The configuration's stop flag: the thread still encodes what comes and ends once it has
    // been idle for its limit.
    virtual bool StopRequested() const = 0;
    // The thread itself is asked to end (the engine's threads are being joined): it ends at once.
    virtual bool EndRequested() const = 0;
    // The oldest waiting input block, or null when none waits.
    virtual std::shared_ptr<endata_t> TakeInput() = 0;
    // Waits up to timeoutMs for new input, a stop or an end request.
    virtual void WaitForInput(uint32_t timeoutMs) = 0;
    // Makes the open encoder's holder visible to the muxers.
    virtual void PublishHolder(const std::shared_ptr<EncoderHolder>& holder) = 0;
    // Hands one encoded packet, stamped with the media time of its input, to the outputs.
    virtual void DeliverPacket(int64_t mediaStampMs, PacketPtr packet) = 0;
    // True once after an output asked for a key frame: the next picture is to be one.
    virtual bool TakeKeyFrameRequest() = 0;
};

}  // namespace bcast
