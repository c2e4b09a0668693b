// Writes the LUT images that ship in the resource folder, their previews and the reference
// picture the custom previews are computed on:
//   <out>/<name>.png                512 x 512 PNG LUT (8 x 8 tiles of 64 x 64: tile = blue,
//                                   row = green, column = red)
//   <out>/preview/Original.png      the reference picture, 320 x 180
//   <out>/preview/<name>.jpg        the reference picture through each LUT ("Original" as is)
// Usage: kv_make_luts <out folder>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>

namespace {

// Applies each colour grade, a function on red, green and blue in 0 to 1, to two computed inputs:
// the full grid of LUT entries and a drawn test picture. Both go through ToBgr, which clamps and
// rounds, so a grade need not limit its own result. main creates the folders first, writes the
// ungraded picture, then a LUT and a preview per entry of Grades, whose strings become file names.
// The first failed write skips the later ones and makes the exit code 1.
struct Rgb {
    double r, g, b;
};
using Grade = std::function<Rgb(Rgb)>;

double Clamp(double v) { return std::clamp(v, 0.0, 1.0); }
double Luma(Rgb c) { return 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b; }
// Two parabolas that meet at 0.5 with equal slope, so there is no visible kink: 0.25 drops to
// 0.125 and 0.75 rises to 0.875, while 0, 0.5 and 1 stay put.
double SCurve(double v) { return v < 0.5 ? 2 * v * v : 1 - 2 * (1 - v) * (1 - v); }

const std::vector<std::pair<std::string, Grade>>& Grades() {
    static const std::vector<std::pair<std::string, Grade>> grades = {
        {"Warm", [](Rgb c) { return Rgb{std::pow(c.r, 0.88) * 0.97 + 0.03, c.g * 0.98 + 0.01, std::pow(c.b, 1.12) * 0.88}; }},
        {"Cool", [](Rgb c) { return Rgb{std::pow(c.r, 1.12) * 0.9, c.g * 0.98 + 0.01, std::pow(c.b, 0.88) * 0.96 + 0.04}; }},
        {"High Contrast", [](Rgb c) {
             // The straight quarter softens the curve: 0.25 becomes 0.156 instead of 0.125.
             const auto f = [](double v) { return 0.25 * v + 0.75 * SCurve(v); };
             return Rgb{f(c.r), f(c.g), f(c.b)};
         }},
        {"Black and White", [](Rgb c) {
             const double y = 0.2 * Luma(c) + 0.8 * SCurve(Luma(c));
             return Rgb{y, y, y};
         }},
    };
    return grades;
}

cv::Vec3b ToBgr(Rgb c) {
    // OpenCV keeps blue first. Clamping comes before the cast, which would otherwise wrap values
    // outside a byte.
    return {uint8_t(std::lround(Clamp(c.b) * 255)), uint8_t(std::lround(Clamp(c.g) * 255)),
            uint8_t(std::lround(Clamp(c.r) * 255))};
}

cv::Mat LutImage(const Grade& grade) {
    cv::Mat image(512, 512, CV_8UC3);
    for (int row = 0; row < 512; ++row)
        for (int column = 0; column < 512; ++column) {
            // Row 70, column 130 lies in tile 8 * 1 + 2 = 10, so b = 10, g = 6 and r = 2. Dividing
            // by 63, not 64, lets the last entry reach exactly 1.0.
            const int r = column % 64, g = row % 64, b = 8 * (row / 64) + column / 64;
            image.at<cv::Vec3b>(row, column) = ToBgr(grade({r / 63.0, g / 63.0, b / 63.0}));
        }
    return image;
}

// Hues across, a grey ramp along the bottom, a skin-coloured disc and a sky-coloured band.
Rgb Reference(int x, int y) {
    const double u = x / 319.0, v = y / 179.0;
    if (v > 0.8) return {u, u, u};
    const double dx = x - 230.0, dy = y - 80.0;
    if (dx * dx + dy * dy < 40.0 * 40.0) return {0.87, 0.66, 0.55};
    if (v < 0.2) return {0.45 + 0.2 * u, 0.65 + 0.15 * u, 0.9};
    const double h = u * 6.0;
    const double f = h - std::floor(h);
    // Falls from 1.0 at the band's lower edge to 0.4 where the grey ramp starts.
    const double light = 1.0 - 0.6 * (v - 0.2) / 0.6;
    Rgb c;
    // At the right edge u is 1 and h is 6; the modulo brings it back to case 0, red, closing the
    // hue circle.
    switch (int(h) % 6) {
    case 0: c = {1, f, 0}; break;
    case 1: c = {1 - f, 1, 0}; break;
    case 2: c = {0, 1, f}; break;
    case 3: c = {0, 1 - f, 1}; break;
    case 4: c = {f, 0, 1}; break;
    default: c = {1, 0, 1 - f}; break;
    }
    return {c.r * light, c.g * light, c.b * light};
}

cv::Mat Picture(const Grade& grade) {
    cv::Mat image(180, 320, CV_8UC3);
    for (int y = 0; y < 180; ++y)
        for (int x = 0; x < 320; ++x) image.at<cv::Vec3b>(y, x) = ToBgr(grade(Reference(x, y)));
    return image;
}

bool Write(const std::filesystem::path& path, const cv::Mat& image) {
    if (cv::imwrite(path.string(), image, {cv::IMWRITE_JPEG_QUALITY, 92})) return true;
    std::fprintf(stderr, "kv_make_luts: cannot write %s\n", path.c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kv_make_luts <out folder>\n");
        return 2;
    }
    const std::filesystem::path out = argv[1];
    std::error_code error;
    // With an error code this does not throw; a folder that could not be made shows up as a failed
    // write below.
    std::filesystem::create_directories(out / "preview", error);
    const Grade identity = [](Rgb c) { return c; };
    bool ok = Write(out / "preview" / "Original.png", Picture(identity)) &&
              Write(out / "preview" / "Original.jpg", Picture(identity));
    for (const auto& [name, grade] : Grades())
        ok = ok && Write(out / (name + ".png"), LutImage(grade)) && Write(out / "preview" / (name + ".jpg"), Picture(grade));
    return ok ? 0 : 1;
}
