#pragma once
// The body of a configuration's video encoder thread: converts each composed BGR24 frame once,
// keeps the output frame rate and encodes H.264, handing every packet to the configuration.
#include "broadcast/engine/encoder_input.h"
#include "broadcast/engine/encoder_params.h"

namespace bcast {

// 0 after a normal end, -1 when the encoder could not be set up. Reports (-1, closed) either way.
int RunVideoEncoder(IEncoderInput& input, const VideoEncoderJob& job);

}  // namespace bcast
