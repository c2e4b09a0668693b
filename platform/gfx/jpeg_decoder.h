#pragma once
// JPEG pictures (a webcam's MJPEG frames) decoded into BGRA surfaces with libturbojpeg. One
// decoder per thread: it keeps its library handle between pictures.
#include <cstddef>
#include <cstdint>

#include "platform/gfx/image.h"

namespace platform::gfx {

class JpegDecoder {
public:
    JpegDecoder();
    ~JpegDecoder();
    JpegDecoder(const JpegDecoder&) = delete;
    JpegDecoder& operator=(const JpegDecoder&) = delete;

    // The picture's size from its header; false when the bytes are not a JPEG picture.
    bool ReadSize(const uint8_t* data, size_t size, int& width, int& height);
    // Decodes a picture of exactly the view's size into it, alpha 255. False (the view possibly
    // half written) when the bytes are not a JPEG picture of that size or cannot be decoded;
    // a picture with a damaged tail still counts, as cameras send them.
    bool DecodeBgra(const uint8_t* data, size_t size, ImageView dst);

private:
    void* handle_;
};

}  // namespace platform::gfx
