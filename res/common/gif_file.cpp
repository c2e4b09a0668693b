/*
 * Writes 8-bit index images as an endlessly looping GIF with one palette shared by all frames.
 * WriteLoopingGif checks the frames, opens the file and removes it again if writing or closing
 * fails; Write puts out the screen, the loop extension and then each frame.
 */
#include "res/common/gif_file.h"

#include <gif_lib.h>

#include <cstdio>

namespace res {

GifPalette BlendPalette(std::array<uint8_t, 3> from, std::array<uint8_t, 3> to) {
    GifPalette palette{};
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c) palette[i][c] = uint8_t(from[c] + (to[c] - from[c]) * i / 255);
    return palette;
}

namespace {

bool FramesFit(const std::vector<cv::Mat>& frames) {
    if (frames.empty()) return false;
    // Write hands each row over as palette indexes and takes the size from the first frame, so all
    // frames must match it in size and have one byte per pixel.
    for (const cv::Mat& frame : frames)
        if (frame.type() != CV_8UC1 || frame.size() != frames[0].size() || frame.empty()) return false;
    return true;
}

bool Write(GifFileType* gif, const GifPalette& palette, const std::vector<cv::Mat>& frames, int delayCs,
           int transparentIndex) {
    GifColorType colors[256];
    for (int i = 0; i < 256; ++i) colors[i] = {palette[i][0], palette[i][1], palette[i][2]};
    ColorMapObject* map = GifMakeMapObject(256, colors);
    if (!map) return false;
    EGifSetGifVersion(gif, true);  // frame delays, transparency and looping are 89a extensions
    const int width = frames[0].cols;
    const int height = frames[0].rows;
    bool ok = EGifPutScreenDesc(gif, width, height, 8, 0, map) == GIF_OK;
    // The library has made its own copy of the map by now.
    GifFreeMapObject(map);
    const GifByteType app[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    // Sub-block number 1, then the repeat count as two bytes, low byte first; 0 means without end.
    const GifByteType loopForever[] = {1, 0, 0};
    ok = ok && EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
         EGifPutExtensionBlock(gif, sizeof app, app) == GIF_OK &&
         EGifPutExtensionBlock(gif, sizeof loopForever, loopForever) == GIF_OK &&
         EGifPutExtensionTrailer(gif) == GIF_OK;
    for (const cv::Mat& frame : frames) {
        if (!ok) break;
        GraphicsControlBlock control{};
        // Each frame covers the whole screen, so a see-through pixel must not show the last one.
        control.DisposalMode = transparentIndex >= 0 ? DISPOSE_BACKGROUND : DISPOSE_DO_NOT;
        // GIF counts delays in hundredths of a second, so 10 shows a frame for 0.1 s.
        control.DelayTime = delayCs;
        control.TransparentColor = transparentIndex >= 0 ? transparentIndex : NO_TRANSPARENT_COLOR;
        GifByteType extension[4];
        const size_t length = EGifGCBToExtension(&control, extension);
        ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(length), extension) == GIF_OK &&
             EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr) == GIF_OK;
        for (int y = 0; ok && y < height; ++y)
            ok = EGifPutLine(gif, const_cast<GifByteType*>(frame.ptr<GifByteType>(y)), width) == GIF_OK;
    }
    return ok;
}

}  // namespace

bool WriteLoopingGif(const std::string& path, const GifPalette& palette, const std::vector<cv::Mat>& frames,
                     int delayCs, int transparentIndex) {
    if (!FramesFit(frames)) return false;
    int error = 0;
    GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
    if (!gif) return false;
    const bool written = Write(gif, palette, frames, delayCs, transparentIndex);
    // Closing is needed even after a failed write, to release the handle before the file is
    // removed. It also writes the GIF's end mark, so its failure means an incomplete file.
    const bool closed = EGifCloseFile(gif, &error) == GIF_OK;
    if (written && closed) return true;
    std::remove(path.c_str());
    return false;
}

}  // namespace res
