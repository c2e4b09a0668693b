/*
 * Decodes JPEG bytes into a caller's BGRA view through one libturbojpeg handle that the
 * constructor makes and both methods reuse. DecodeBgra runs ReadSize on the same bytes first, so
 * no pixel is written unless the header's size equals the view's.
 */
#include "platform/gfx/jpeg_decoder.h"

#include <turbojpeg.h>

#include <climits>

namespace platform::gfx {

JpegDecoder::JpegDecoder() : handle_(tjInitDecompress()) {}

JpegDecoder::~JpegDecoder() {
    if (handle_) tjDestroy(handle_);
}

bool JpegDecoder::ReadSize(const uint8_t* data, size_t size, int& width, int& height) {
    if (!handle_ || !data || size == 0 || size > ULONG_MAX) return false;
    int subsampling = 0;
    int colorspace = 0;
    return tjDecompressHeader3(handle_, data, static_cast<unsigned long>(size), &width, &height, &subsampling,
                               &colorspace) == 0;
}

bool JpegDecoder::DecodeBgra(const uint8_t* data, size_t size, ImageView dst) {
    int width = 0;
    int height = 0;
    if (dst.Empty() || !ReadSize(data, size, width, height)) return false;
    // The library takes the stride as an int; a larger one is refused, not truncated.
    if (width != dst.width || height != dst.height || dst.stride > INT_MAX) return false;
    // BGRX leaves the fourth byte as it is: write BGRA so alpha comes out 255.
    const int result = tjDecompress2(handle_, data, static_cast<unsigned long>(size), dst.data, dst.width,
                                     static_cast<int>(dst.stride), dst.height, TJPF_BGRA, TJFLAG_FASTDCT);
    // Warnings also return nonzero; the error code tells them from fatal errors.
    return result == 0 || tjGetErrorCode(handle_) == TJERR_WARNING;
}

}  // namespace platform::gfx
