// A webcam's MJPEG frame as the read thread hands it to the picture converter: the JPEG decoder
// at the size the camera was set to. The picture's own size is taken when it is a plausible
// camera size, so the decoder gets past its size check; else the common 640x480.
#include <cstddef>
#include <cstdint>

#include "platform/camera/camera_modes.h"
#include "platform/gfx/jpeg_decoder.h"
#include "video/sources/webcam_picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static platform::gfx::JpegDecoder probe;
    static vcapture::WebcamPicture picture;
    platform::camera::StreamFormat format;
    format.pixelFormat = platform::camera::kFormatMjpeg;
    format.width = 640;
    format.height = 480;
    int width = 0, height = 0;
    if (probe.ReadSize(data, size, width, height) && width > 0 && height > 0 && width <= 4096 && height <= 4096 &&
        int64_t(width) * height <= 4096 * 2160) {
        format.width = uint32_t(width);
        format.height = uint32_t(height);
    }
    format.imageSize = uint32_t(size);
    picture.Convert(format, data, size);
    return 0;
}
