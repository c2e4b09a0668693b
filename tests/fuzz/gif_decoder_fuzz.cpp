// The GIF decoder: open from memory, then every frame in order and the first again.
#include <cstddef>
#include <cstdint>

#include "platform/gfx/gif_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::gfx::GifDecoder decoder;
    if (!decoder.OpenMemory({data, size})) return 0;
    platform::gfx::AnimationFrame frame;
    for (int i = 0; i < decoder.FrameCount(); ++i) decoder.DecodeFrame(i, frame);
    decoder.DecodeFrame(0, frame);
    return 0;
}
