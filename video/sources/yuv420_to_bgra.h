#pragma once
// Planar 4:2:0 YCbCr (BT.601, studio range) straight to opaque BGRA: the media file's common
// pictures skip the general scaler. Ten-bit samples (little-endian in 16-bit words) are first
// taken to 8 bits by dropping their two lowest bits. The converter keeps its working planes.
#include <cstdint>
#include <vector>

namespace vcapture {

enum class SampleDepth { k8Bit, k10Bit };

class Yuv420ToBgra {
public:
    // `planes` and `strides` (bytes) as FFmpeg's frame gives them (Y, Cb, Cr); `bgra` receives
    // width x height pixels with a stride of width x 4.
    void Convert(const uint8_t* const planes[3], const int strides[3], int width, int height, SampleDepth depth,
                 uint8_t* bgra);

private:
    std::vector<uint8_t> scratch_;
};

}  // namespace vcapture
