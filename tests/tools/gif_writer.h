#pragma once
// Writes small animated GIFs for tests with giflib (link kv::gif). Palette: 0 black (the
// screen's background colour, and the transparent colour of frames that have one), 1 red,
// 2 green, 3 blue. Each frame is one colour over its rectangle; a frame with holes has index 0
// at every pixel whose x + y is odd.
#include <string>
#include <vector>

#include <gif_lib.h>

namespace kvtest {

struct GifFramePlan {
    int left = 0, top = 0, width = 0, height = 0;
    int delayCs = 0;  // centiseconds; -1: the frame has no graphics control block (no delay)
    int color = 1;
    int disposal = DISPOSAL_UNSPECIFIED;
    bool holes = false;
    bool seeThrough = true;  // index 0 is transparent (with a graphics control block only)
};

// The colours of the palette as premultiplied BGRA words read little-endian.
inline constexpr uint32_t kGifRed = 0xFFFF0000u, kGifGreen = 0xFF00FF00u, kGifBlue = 0xFF0000FFu;

inline bool WriteGif(const std::string& path, int screenWidth, int screenHeight, const std::vector<GifFramePlan>& frames) {
    int error = 0;
    GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
    if (!gif) return false;
    const GifColorType colors[4] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    ColorMapObject* map = GifMakeMapObject(4, colors);
    EGifSetGifVersion(gif, true);
    bool ok = EGifPutScreenDesc(gif, screenWidth, screenHeight, 2, 0, map) == GIF_OK;
    for (const GifFramePlan& f : frames) {
        if (f.delayCs >= 0) {
            GraphicsControlBlock gcb{f.disposal, false, f.delayCs, f.seeThrough ? 0 : NO_TRANSPARENT_COLOR};
            GifByteType extension[4];
            EGifGCBToExtension(&gcb, extension);
            ok = ok && EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension) == GIF_OK;
        }
        ok = ok && EGifPutImageDesc(gif, f.left, f.top, f.width, f.height, false, nullptr) == GIF_OK;
        std::vector<GifPixelType> row(size_t(f.width));
        for (int y = 0; ok && y < f.height; ++y) {
            for (int x = 0; x < f.width; ++x) row[size_t(x)] = GifPixelType(f.holes && (x + y) % 2 ? 0 : f.color);
            ok = EGifPutLine(gif, row.data(), f.width) == GIF_OK;
        }
    }
    GifFreeMapObject(map);
    return EGifCloseFile(gif, &error) == GIF_OK && ok;
}

}  // namespace kvtest
