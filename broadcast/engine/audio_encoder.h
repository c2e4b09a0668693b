#pragma once
// The body of a configuration's audio encoder thread: converts the mixed signed 16-bit
// interleaved blocks to the encoder's sample format and feeds it exactly one encoder frame at a
// time, handing every AAC packet to the configuration.
#include "broadcast/engine/encoder_input.h"
#include "broadcast/engine/encoder_params.h"

namespace bcast {

// 0 after a normal end, -1 when the encoder could not be set up. Reports (-1, closed) either way.
int RunAudioEncoder(IEncoderInput& input, const AudioEncoderJob& job);

}  // namespace bcast
