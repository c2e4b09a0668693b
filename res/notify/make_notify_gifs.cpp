// Draws the seven default tip pictures that the notification overlay shows: each a looping
// 240x240 animation of one motif in its own colour on a see-through background (coin, star,
// heart, gem, sparkles, rising arrows, burst). Usage: kv_make_notify_gifs <out-folder>
// writes <out-folder>/chatnotify_01.gif ... chatnotify_07.gif.
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "res/common/gif_file.h"

namespace {

// Paints each motif as grey levels on a black picture and leaves colour to the palette: level 0 is
// the see-through index, 255 the full motif colour, and levels between are darker blends. A motif
// function gets an empty picture and a phase, and builds its shapes around the shared centre,
// mostly with the polygon helpers. main collects the frames of one motif, writes them as one file
// and goes on to the next, stopping at the first file that fails.
constexpr int kSide = 240;
constexpr int kFrames = 12;
constexpr int kDelayCs = 8;
constexpr double kCentre = kSide / 2.0;
const double kPi = std::acos(-1.0);

using Draw = std::function<void(cv::Mat& picture, double phase)>;  // phase 0 .. 1 over the loop

cv::Point At(double x, double y) { return {int(std::lround(x)), int(std::lround(y))}; }

// A closed outline of `points` corners alternating between two radii, turned by `turn`.
std::vector<cv::Point> Spikes(int points, double outer, double inner, double turn) {
    std::vector<cv::Point> corners;
    for (int i = 0; i < 2 * points; ++i) {
        // Corners are half a point's spacing apart, 36 degrees for five points. Rows grow
        // downwards, so the quarter turn back puts the first outer corner at the top.
        const double angle = turn + kPi * i / points - kPi / 2;
        const double radius = i % 2 ? inner : outer;
        corners.push_back(At(kCentre + radius * std::cos(angle), kCentre + radius * std::sin(angle)));
    }
    return corners;
}

void FillPolygon(cv::Mat& picture, const std::vector<cv::Point>& corners, int level) {
    cv::fillPoly(picture, std::vector<std::vector<cv::Point>>{corners}, cv::Scalar(level), cv::LINE_AA);
}

// Runs 0, 1, 0 over phases 0, 0.5, 1 and repeats beyond 1, which Sparkles relies on when it adds
// an offset to the phase.
double Pulse(double phase) { return 0.5 - 0.5 * std::cos(2 * kPi * phase); }

void Coin(cv::Mat& picture, double phase) {
    // Spins about its upright axis: the width follows the cosine of the turn.
    const int width = std::max(6, int(std::lround(90 * std::abs(std::cos(kPi * phase)))));
    // The sizes are half-axes. At phase 0.5 the cosine is zero and the minimum of 6 keeps an
    // edge-on coin visible; the absolute value makes phase 1 match phase 0.
    cv::ellipse(picture, At(kCentre, kCentre), {width, 90}, 0, 0, 360, cv::Scalar(255), cv::FILLED, cv::LINE_AA);
    cv::ellipse(picture, At(kCentre, kCentre), {std::max(2, width * 7 / 10), 63}, 0, 0, 360, cv::Scalar(150), 6,
                cv::LINE_AA);
}

// One loop turns the star by 72 degrees, the distance between two points, so the last frame leads
// into the first without a full round.
void Star(cv::Mat& picture, double phase) { FillPolygon(picture, Spikes(5, 100, 42, 2 * kPi * phase / 5), 255); }

void Heart(cv::Mat& picture, double phase) {
    const double scale = 0.8 + 0.2 * Pulse(phase);
    std::vector<cv::Point> outline;
    for (int i = 0; i < 120; ++i) {
        const double t = 2 * kPi * i / 120;
        const double x = 16 * std::pow(std::sin(t), 3);
        const double y = 13 * std::cos(t) - 5 * std::cos(2 * t) - 2 * std::cos(3 * t) - std::cos(4 * t);
        // The curve's y points up, hence the minus. At full scale the lower tip, y = -17, lands on
        // row 120 + 105.4 - 8, about 217, inside the picture.
        outline.push_back(At(kCentre + 6.2 * scale * x, kCentre - 6.2 * scale * y - 8));
    }
    FillPolygon(picture, outline, 255);
}

void Gem(cv::Mat& picture, double phase) {
    // Level 200 leaves room for the glint at 255 to stand out.
    FillPolygon(picture, {At(kCentre, 22), At(212, 95), At(kCentre, 218), At(28, 95)}, 200);
    // A glint sweeps across the facets.
    const double x = 40 + 160 * phase;
    FillPolygon(picture, {At(x - 12, 60), At(x + 12, 60), At(x - 8, 180), At(x - 32, 180)}, 255);
    // Drawn last so that the glint passes beneath the line.
    cv::line(picture, At(28, 95), At(212, 95), cv::Scalar(120), 4, cv::LINE_AA);
}

void Sparkles(cv::Mat& picture, double phase) {
    for (int dot = 0; dot < 8; ++dot) {
        const double angle = 2 * kPi * (dot / 8.0 + phase / 8);
        // The offset makes the sparkles swell in turn: at phase 0, dot 4 is at its largest while
        // dot 0 is at its smallest.
        const double grow = Pulse(phase + dot / 8.0);
        const double radius = 10 + 14 * grow;
        const cv::Point centre = At(kCentre + 80 * std::cos(angle), kCentre + 80 * std::sin(angle));
        std::vector<cv::Point> sparkle;
        // Spikes builds around the picture's centre, so each corner is moved from there to the
        // sparkle's own place.
        for (const cv::Point& corner : Spikes(4, radius, radius / 3, 0)) sparkle.push_back(corner - At(kCentre, kCentre) + centre);
        FillPolygon(picture, sparkle, int(140 + 115 * grow));
    }
    cv::circle(picture, At(kCentre, kCentre), 34, cv::Scalar(255), cv::FILLED, cv::LINE_AA);
}

void Arrows(cv::Mat& picture, double phase) {
    for (int row = 0; row < 3; ++row) {
        // The rows are 60 pixels apart: 200, 140 and 80 at phase 0. The remainder sends an arrow
        // that has reached the top back to the bottom.
        const double y = 200 - std::fmod(phase + row / 3.0, 1.0) * 180;
        FillPolygon(picture, {At(kCentre, y - 30), At(kCentre + 50, y + 20), At(kCentre + 20, y + 20),
                              At(kCentre + 20, y + 40), At(kCentre - 20, y + 40), At(kCentre - 20, y + 20),
                              At(kCentre - 50, y + 20)},
                    255);
    }
}

void Burst(cv::Mat& picture, double phase) {
    // A twelfth of a round is the spacing of the twelve spikes, so the turn closes with the loop,
    // as does the pulse between radius 70 and 110.
    FillPolygon(picture, Spikes(12, 70 + 40 * Pulse(phase), 40, 2 * kPi * phase / 12), 210);
    cv::circle(picture, At(kCentre, kCentre), 36, cv::Scalar(255), cv::FILLED, cv::LINE_AA);
}

struct Motif {
    Draw draw;
    std::array<uint8_t, 3> colour;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kv_make_notify_gifs <out-folder>\n");
        return 2;
    }
    // The order fixes the file numbers: Coin is 01 and Burst 07, so inserting a motif renumbers
    // those after it.
    const Motif motifs[] = {{Coin, {255, 196, 40}},    {Star, {255, 120, 200}}, {Heart, {235, 40, 70}},
                            {Gem, {60, 210, 240}},     {Sparkles, {120, 230, 90}}, {Arrows, {170, 110, 255}},
                            {Burst, {255, 140, 30}}};
    int number = 0;
    for (const Motif& motif : motifs) {
        std::vector<cv::Mat> frames;
        for (int frame = 0; frame < kFrames; ++frame) {
            // Needs a new picture per frame: copying a cv::Mat shares its pixels, so a reused one
            // would make all frames show the last drawing.
            cv::Mat picture(kSide, kSide, CV_8UC1, cv::Scalar(0));
            // The phase ends at 11/12, since phase 1 would belong to the next round.
            motif.draw(picture, double(frame) / kFrames);
            frames.push_back(picture);
        }
        // Index 0 is see-through; anti-aliased edges darken the colour towards it.
        const res::GifPalette palette = res::BlendPalette({20, 20, 28}, motif.colour);
        // The fixed 0 before the number gives two digits for up to nine motifs.
        const std::string path = std::string(argv[1]) + "/chatnotify_0" + std::to_string(++number) + ".gif";
        if (!res::WriteLoopingGif(path, palette, frames, kDelayCs, 0)) {
            std::fprintf(stderr, "kv_make_notify_gifs: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
