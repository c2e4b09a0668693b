#pragma once
// Opening an H.264 encoder inside its holder: shared by the video encoder thread and by the
// test opens that tell whether a hardware encoder works on this machine.
#include <memory>

#include "broadcast/engine/encoder_holder.h"
#include "broadcast/engine/encoder_params.h"

namespace bcast {

struct OpenedH264Encoder {
    std::shared_ptr<EncoderHolder> holder;  // null when the encoder or its stream is missing
    int openResult = -1;                    // result of the library's open (>= 0: open)
};

// Finds the encoder, makes the holder and its stream, sets the context and opens it. With
// forStreaming the libx264 "tune" rule applies and options the encoder ignored are reported.
OpenedH264Encoder OpenH264EncoderInHolder(const VideoEncoderParams& params, bool forStreaming);

// Test-opens the encoder for these settings and closes it again: the open's result, or -1 when
// the encoder or its stream could not be made.
int OpenH264Encoder(const VideoEncoderParams& params);

// True when the named encoder opens for 640 x 480 at 30 frames per second without options.
bool ProbeEncoder(const std::string& codecName);

}  // namespace bcast
