// Draws the waiting animation that web-page and IP-camera layers show until their first picture:
// a ring of dots whose bright head goes round once in twelve frames, on the dark background of
// an empty layer. Usage: kv_make_loading_gif <out.gif>
#include <gif_lib.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include <opencv2/imgproc.hpp>

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 180;
constexpr int kFrames = 12;
constexpr int kDelayCs = 8;  // hundredths of a second per frame
constexpr double kRingRadius = 30.0;
constexpr int kDotRadius = 6;

// Palette index i blends the background into the accent colour by i / 255, so an anti-aliased
// intensity picture is its own index picture.
ColorMapObject* MakePalette() {
    const GifColorType background{22, 24, 42};
    const GifColorType accent{255, 179, 71};
    ColorMapObject* map = GifMakeMapObject(256, nullptr);
    if (!map) return nullptr;
    for (int i = 0; i < 256; ++i) {
        const auto mix = [i](GifByteType a, GifByteType b) { return GifByteType(a + (b - a) * i / 255); };
        map->Colors[i] = {mix(background.Red, accent.Red), mix(background.Green, accent.Green),
                          mix(background.Blue, accent.Blue)};
    }
    return map;
}

cv::Mat DrawFrame(int frame) {
    cv::Mat picture(kHeight, kWidth, CV_8UC1, cv::Scalar(0));
    const double pi = std::acos(-1.0);
    for (int dot = 0; dot < kFrames; ++dot) {
        const double angle = 2 * pi * dot / kFrames - pi / 2;
        const cv::Point centre(int(std::lround(kWidth / 2 + kRingRadius * std::cos(angle))),
                               int(std::lround(kHeight / 2 + kRingRadius * std::sin(angle))));
        const int age = (frame - dot + kFrames) % kFrames;  // 0 = the head
        const int level = 255 - age * 200 / (kFrames - 1);
        cv::circle(picture, centre, kDotRadius, cv::Scalar(level), cv::FILLED, cv::LINE_AA);
    }
    return picture;
}

bool WriteGif(const char* path) {
    int error = 0;
    GifFileType* gif = EGifOpenFileName(path, false, &error);
    if (!gif) return false;
    EGifSetGifVersion(gif, true);  // frame delays and looping are 89a extensions
    ColorMapObject* palette = MakePalette();
    bool ok = palette && EGifPutScreenDesc(gif, kWidth, kHeight, 8, 0, palette) == GIF_OK;
    // Loops for ever.
    const GifByteType app[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
    const GifByteType loop[] = {1, 0, 0};
    ok = ok && EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
         EGifPutExtensionBlock(gif, sizeof app, app) == GIF_OK &&
         EGifPutExtensionBlock(gif, sizeof loop, loop) == GIF_OK && EGifPutExtensionTrailer(gif) == GIF_OK;
    for (int frame = 0; ok && frame < kFrames; ++frame) {
        GraphicsControlBlock control{};
        control.DisposalMode = DISPOSE_DO_NOT;
        control.DelayTime = kDelayCs;
        control.TransparentColor = NO_TRANSPARENT_COLOR;
        GifByteType extension[4];
        const size_t length = EGifGCBToExtension(&control, extension);
        ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(length), extension) == GIF_OK &&
             EGifPutImageDesc(gif, 0, 0, kWidth, kHeight, false, nullptr) == GIF_OK;
        cv::Mat picture = DrawFrame(frame);
        for (int y = 0; ok && y < kHeight; ++y) ok = EGifPutLine(gif, picture.ptr<GifByteType>(y), kWidth) == GIF_OK;
    }
    GifFreeMapObject(palette);
    return EGifCloseFile(gif, &error) == GIF_OK && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kv_make_loading_gif <out.gif>\n");
        return 2;
    }
    if (!WriteGif(argv[1])) {
        std::fprintf(stderr, "kv_make_loading_gif: cannot write %s\n", argv[1]);
        std::remove(argv[1]);
        return 1;
    }
    return 0;
}
