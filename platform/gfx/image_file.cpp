#include "platform/gfx/image_file.h"

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <webp/decode.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string_view>
#include <vector>

#include "platform/gfx/draw.h"

namespace platform::gfx {
namespace {

uint32_t BigEndian(std::span<const uint8_t> bytes, size_t at, size_t count) {
    uint32_t value = 0;
    for (size_t i = 0; i < count; ++i) value = value << 8 | bytes[at + i];
    return value;
}

// A JPEG's frame header (SOFn) as the decoder finds it: markers are walked by their lengths and
// stray bytes between them skipped, as the decoder does; nothing after the scan starts.
bool JpegDeclaredSize(std::span<const uint8_t> bytes, uint32_t& width, uint32_t& height) {
    size_t at = 2;
    while (at < bytes.size()) {
        if (bytes[at] != 0xFF) {
            ++at;
            continue;
        }
        while (at < bytes.size() && bytes[at] == 0xFF) ++at;
        if (at + 2 >= bytes.size()) return false;
        const uint8_t marker = bytes[at++];
        if (marker == 0xD9 || marker == 0xDA) return false;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // no length
        const uint32_t length = BigEndian(bytes, at, 2);
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (at + 7 > bytes.size()) return false;
            height = BigEndian(bytes, at + 3, 2);
            width = BigEndian(bytes, at + 5, 2);
            return true;
        }
        at += length;
    }
    return false;
}

bool JpegDeclaresTooLarge(std::span<const uint8_t> bytes) {
    uint32_t width = 0;
    uint32_t height = 0;
    return JpegDeclaredSize(bytes, width, height) && !Surface::WithinLimits(width, height);
}

// A PNG's header size, and its chunks: libpng allocates a chunk's declared length before it
// reads the chunk, so every chunk up to the end marker must fit in the file.
bool PngDeclaresTooMuch(std::span<const uint8_t> bytes) {
    constexpr size_t kSignature = 8;
    constexpr size_t kChunkFrame = 12;  // length, type and CRC around the data
    if (!Surface::WithinLimits(BigEndian(bytes, 16, 4), BigEndian(bytes, 20, 4)))
        return true;  // IHDR comes first: its width and height follow the chunk's length and type
    for (size_t at = kSignature; at + kChunkFrame <= bytes.size();) {
        const size_t length = BigEndian(bytes, at, 4);
        if (length > bytes.size() - at - kChunkFrame) return true;
        if (BigEndian(bytes, at + 4, 4) == 0x49454E44) return false;  // "IEND"
        at += kChunkFrame + length;
    }
    return false;
}

bool StartsWith(std::span<const uint8_t> bytes, std::string_view magic, size_t at = 0) {
    return bytes.size() >= at + magic.size() &&
           std::equal(magic.begin(), magic.end(), bytes.begin() + at,
                      [](char m, uint8_t b) { return static_cast<uint8_t>(m) == b; });
}

// Only the still-picture formats of the program go to OpenCV's decoder: PNG, JPEG, BMP and TIFF,
// each by the signature OpenCV itself picks that format's reader by (WebP is read with libwebp:
// OpenCV asks its DICOM reader before its WebP reader). Its build also hands
// files to GDAL and GDCM by their content, whatever their name, and those readers crash on
// damaged input. The decoders also allocate what a PNG or
// JPEG header declares and fill the whole picture even when only a few bytes follow: a
// declaration too large is refused before decoding. Other sizes are checked once decoded.
bool Decodable(std::span<const uint8_t> bytes) {
    using namespace std::string_view_literals;
    if (StartsWith(bytes, "\x89PNG\r\n\x1A\n"sv) && bytes.size() >= 24) return !PngDeclaresTooMuch(bytes);
    if (StartsWith(bytes, "\xFF\xD8\xFF"sv)) return !JpegDeclaresTooLarge(bytes);
    return StartsWith(bytes, "BM"sv) || StartsWith(bytes, "II*\0"sv) || StartsWith(bytes, "MM\0*"sv);
}

bool IsWebp(std::span<const uint8_t> bytes) {
    using namespace std::string_view_literals;
    return StartsWith(bytes, "RIFF"sv) && StartsWith(bytes, "WEBP"sv, 8);
}

bool ToSurface(const cv::Mat& decoded, Surface& out) {
    if (decoded.empty() || !Surface::WithinLimits(decoded.cols, decoded.rows)) return false;
    cv::Mat eight = decoded;
    if (decoded.depth() == CV_16U)
        decoded.convertTo(eight, CV_8U, 1.0 / 257.0);
    else if (decoded.depth() != CV_8U)
        decoded.convertTo(eight, CV_8U);
    int code = -1;
    switch (eight.channels()) {
    case 1: code = cv::COLOR_GRAY2BGRA; break;
    case 3: code = cv::COLOR_BGR2BGRA; break;
    case 4: break;
    default: return false;
    }
    out.Resize(eight.cols, eight.rows);
    cv::Mat target = out.View().Mat();
    if (code < 0) {
        eight.copyTo(target);
        Premultiply(out.View());
    } else {
        cv::cvtColor(eight, target, code);
    }
    return true;
}

bool DecodeWebp(std::span<const uint8_t> bytes, Surface& out) {
    int width = 0;
    int height = 0;
    if (!WebPGetInfo(bytes.data(), bytes.size(), &width, &height) || !Surface::WithinLimits(width, height))
        return false;
    uint8_t* pixels = WebPDecodeBGRA(bytes.data(), bytes.size(), &width, &height);
    if (pixels == nullptr) return false;
    const bool converted = ToSurface(cv::Mat(height, width, CV_8UC4, pixels), out);
    WebPFree(pixels);
    return converted;
}

}  // namespace

bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

bool LoadImageFile(const std::string& path, Surface& out) {
    std::vector<uint8_t> bytes;
    return ReadFileBytes(path, bytes) && DecodeImage(bytes, out);
}

bool DeclaredImageSize(std::span<const uint8_t> bytes, int32_t& width, int32_t& height) {
    using namespace std::string_view_literals;
    uint32_t w = 0;
    uint32_t h = 0;
    if (IsWebp(bytes)) {
        int ww = 0;
        int wh = 0;
        if (!WebPGetInfo(bytes.data(), bytes.size(), &ww, &wh)) return false;
        w = uint32_t(ww);
        h = uint32_t(wh);
    } else if (StartsWith(bytes, "\x89PNG\r\n\x1A\n"sv) && bytes.size() >= 24) {
        w = BigEndian(bytes, 16, 4);
        h = BigEndian(bytes, 20, 4);
    } else if (StartsWith(bytes, "\xFF\xD8\xFF"sv)) {
        if (!JpegDeclaredSize(bytes, w, h)) return false;
    } else if ((StartsWith(bytes, "GIF87a"sv) || StartsWith(bytes, "GIF89a"sv)) && bytes.size() >= 10) {
        w = uint32_t(bytes[6]) | uint32_t(bytes[7]) << 8;  // the logical screen, little-endian
        h = uint32_t(bytes[8]) | uint32_t(bytes[9]) << 8;
    } else if (StartsWith(bytes, "BM"sv) && bytes.size() >= 26) {
        // BITMAPINFOHEADER: little-endian width, then height (negative for top-down rows).
        const auto little = [&](size_t at) {
            return int32_t(uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
                           uint32_t(bytes[at + 3]) << 24);
        };
        const int64_t bw = little(18);
        const int64_t bh = little(22);
        if (bw < 0) return false;
        w = uint32_t(bw);
        h = uint32_t(bh < 0 ? -bh : bh);
    } else {
        return false;
    }
    if (w > uint32_t(Surface::kMaxSide) || h > uint32_t(Surface::kMaxSide)) {
        width = Surface::kMaxSide + 1;  // plainly too large, whatever its exact size
        height = Surface::kMaxSide + 1;
        return true;
    }
    width = int32_t(w);
    height = int32_t(h);
    return true;
}

bool DecodeImage(std::span<const uint8_t> bytes, Surface& out) {
    if (IsWebp(bytes)) return DecodeWebp(bytes, out);
    if (!Decodable(bytes)) return false;
    try {
        const cv::Mat buffer(1, int(bytes.size()), CV_8UC1, const_cast<uint8_t*>(bytes.data()));
        return ToSurface(cv::imdecode(buffer, cv::IMREAD_UNCHANGED), out);
    } catch (const cv::Exception&) {
        return false;
    }
}

}  // namespace platform::gfx
