// The PNG LUT image loader: any picture file under a ".png" name.
#include <cstddef>
#include <cstdint>

#include "tests/fuzz/fuzz_support.h"
#include "video/compositor/lut/lut_file.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    kvfuzz::UseScratchHome();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string file = kvfuzz::WriteScratchFile("input.png", data, size).string();
    vcapture::LutFile lut;
    vcapture::LoadLutFile(lut, file, "input.png");
    return 0;
}
