// The animated WebP decoder: open the file, then every frame in order and the first again
// (going back restarts the decoder).
#include <cstddef>
#include <cstdint>

#include "platform/gfx/webp_decoder.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    kvfuzz::UseScratchHome();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string file = kvfuzz::WriteScratchFile("input.webp", data, size).string();
    platform::gfx::WebpDecoder decoder;
    if (!decoder.Open(file)) return 0;
    platform::gfx::AnimationFrame frame;
    for (int i = 0; i < decoder.FrameCount(); ++i) decoder.DecodeFrame(i, frame);
    decoder.DecodeFrame(0, frame);
    return 0;
}
