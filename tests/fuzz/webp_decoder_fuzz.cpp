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
    // A few bytes may declare a canvas near the 64-Mpx limit, which the library clears and we copy
    // for every frame: over a second per input under the sanitizer on a loaded machine. The limit
    // itself is checked before any pixel is touched; past Open, size changes nothing.
    constexpr int64_t kDecodedPixels = int64_t(1) << 22;
    const platform::gfx::SizeI canvas = decoder.CanvasSize();
    if (int64_t(canvas.width) * canvas.height > kDecodedPixels) return 0;
    platform::gfx::AnimationFrame frame;
    for (int i = 0; i < decoder.FrameCount(); ++i) decoder.DecodeFrame(i, frame);
    decoder.DecodeFrame(0, frame);
    return 0;
}
