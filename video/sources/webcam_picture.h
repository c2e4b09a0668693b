#pragma once
// Turns one webcam buffer into a picture the layer takes: NV12, YUY2 (YUYV), I420 and MJPEG into
// BGRA (BT.601 studio range, alpha 255), packed BGR24 passed through as 24-bit BGR. The picture
// buffer is allocated once per size and reused. Used by the read thread only.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/camera/camera_stream.h"
#include "platform/gfx/image.h"
#include "platform/gfx/jpeg_decoder.h"

namespace vcapture {

class WebcamPicture {
public:
    struct Picture {
        const uint8_t* pixels = nullptr;  // null: the buffer was dropped
        int32_t format = 0;               // sendFrame's pixel format code
    };

    // The picture of the buffer in the stream's format. Dropped (null pixels): a buffer shorter
    // than the format needs at that size and stride, a damaged JPEG picture or one of another
    // size, and any format not named above.
    Picture Convert(const platform::camera::StreamFormat& format, const uint8_t* data, size_t bytes);

    // True for the formats Convert turns into pictures.
    static bool Converts(uint32_t pixelFormat);

private:
    // The picture buffer at the size, tightly packed BGRA (sendFrame takes no stride).
    platform::gfx::ImageView Buffer(int width, int height);

    std::vector<uint8_t> picture_;
    platform::gfx::JpegDecoder jpeg_;
};

}  // namespace vcapture
