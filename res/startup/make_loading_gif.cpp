// Draws the waiting animation that web-page and IP-camera layers show until their first picture:
// a ring of dots whose bright head goes round once in twelve frames, on the dark background of
// an empty layer. Usage: kv_make_loading_gif <out.gif>
#include <cmath>
#include <cstdio>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "res/common/gif_file.h"

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 180;
constexpr int kFrames = 12;
constexpr int kDelayCs = 8;  // hundredths of a second per frame
constexpr double kRingRadius = 30.0;
constexpr int kDotRadius = 6;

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

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kv_make_loading_gif <out.gif>\n");
        return 2;
    }
    std::vector<cv::Mat> frames;
    for (int frame = 0; frame < kFrames; ++frame) frames.push_back(DrawFrame(frame));
    // The dark background of an empty layer, brightening into the accent colour.
    const res::GifPalette palette = res::BlendPalette({22, 24, 42}, {255, 179, 71});
    if (!res::WriteLoopingGif(argv[1], palette, frames, kDelayCs)) {
        std::fprintf(stderr, "kv_make_loading_gif: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
