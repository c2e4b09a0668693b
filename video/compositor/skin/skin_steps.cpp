/*
 * Turns a small RGB picture, step by step, into a premultiplied overlay of blurred skin. Luma,
 * chroma, hue and chromaticity come first; the tone is then a median inside a given rectangle or
 * an estimate from skin-coloured pixels. Distance to that tone and edge strength merge into a
 * likelihood, which picks the pixels to average and becomes the overlay's alpha. The functions
 * share no state and work on the caller's matrices, and CleanEdges and SmoothedOverlay change
 * their inputs in place.
 */
#include "video/compositor/skin/skin_steps.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <opencv2/imgproc.hpp>

namespace vcapture::skin {

namespace {

// Halves away from zero, as the estimates and magnitudes want.
int RoundHalfAway(float v) { return int(std::round(v)); }

// Without the clamp, a value outside 0..255 would wrap in the cast.
uint8_t ClampByte(float v) { return uint8_t(std::clamp(RoundHalfAway(v), 0, 255)); }

}  // namespace

int ChannelMedianInRect(const cv::Mat& picture3, cv::Rect rect, int lowest, int highest, int channel) {
    // A rectangle wholly outside the picture becomes empty: nothing is counted and the result is
    // 0.
    rect &= cv::Rect(0, 0, picture3.cols, picture3.rows);
    Histogram histogram{};
    uint32_t counted = 0;
    for (int y = rect.y; y < rect.y + rect.height; ++y) {
        const uint8_t* row = picture3.ptr<uint8_t>(y);
        for (int x = rect.x; x < rect.x + rect.width; ++x) {
            const int v = row[3 * x + channel];
            if (v < lowest || v > highest) continue;
            ++histogram[v];
            ++counted;
        }
    }
    if (counted == 0) return 0;
    const uint32_t half = counted / 2;
    uint32_t cumulative = 0;
    for (int v = 0; v < 256; ++v) {
        cumulative += histogram[v];
        // With one counted pixel half is 0, which the empty bin 0 would already meet; the second
        // test prevents that. With 5 pixels half is 2, so the second smallest value is returned.
        if (cumulative >= half && cumulative > 0) return v;
    }
    return 0;
}

std::optional<int> HistogramEstimate(const Histogram& histogram) {
    uint64_t total = 0;
    for (int k = 0; k < 255; ++k) total += histogram[k];
    const uint64_t half = total / 2;
    // A single pixel, or a histogram filled only in bin 255, ends here; this also keeps the
    // division below from a zero divisor.
    if (half == 0) return std::nullopt;
    uint64_t cumulative = 0;
    for (int k = 0; k < 255; ++k) {
        cumulative += histogram[k];
        // With 4 pixels in bin 10 and 6 in bin 11, half is 5 and bin 11 reaches 10: 11 + (10 - 5)
        // / 5 gives 12, so the estimate can lie above the bin that was found.
        if (cumulative >= half) return RoundHalfAway(float(k) + float(cumulative - half) / float(half));
    }
    return 0;
}

void RgbToYCbCr601(const cv::Mat& rgb, cv::Mat& y, cv::Mat& cb, cv::Mat& cr) {
    y.create(rgb.size(), CV_8UC1);
    cb.create(rgb.size(), CV_8UC1);
    cr.create(rgb.size(), CV_8UC1);
    for (int row = 0; row < rgb.rows; ++row) {
        const uint8_t* p = rgb.ptr<uint8_t>(row);
        uint8_t* py = y.ptr<uint8_t>(row);
        uint8_t* pb = cb.ptr<uint8_t>(row);
        uint8_t* pr = cr.ptr<uint8_t>(row);
        for (int x = 0; x < rgb.cols; ++x, p += 3) {
            const float r = p[0], g = p[1], b = p[2];
            py[x] = ClampByte(16.0f + (65.481f * r + 128.553f * g + 24.966f * b) / 255.0f);
            // The weights of each chroma line sum to 0, so a grey pixel gives 128 in both.
            pb[x] = ClampByte(128.0f + (-37.797f * r - 74.203f * g + 112.0f * b) / 255.0f);
            pr[x] = ClampByte(128.0f + (112.0f * r - 93.786f * g - 18.214f * b) / 255.0f);
        }
    }
}

void HueAndChromaticity(const cv::Mat& rgb, cv::Mat& hue, cv::Mat& chroma) {
    cv::Mat hsv;
    cv::cvtColor(rgb, hsv, cv::COLOR_RGB2HSV_FULL);
    hue.create(rgb.size(), CV_8UC1);
    chroma.create(rgb.size(), CV_8UC3);
    for (int row = 0; row < rgb.rows; ++row) {
        const uint8_t* p = rgb.ptr<uint8_t>(row);
        const uint8_t* h = hsv.ptr<uint8_t>(row);
        uint8_t* ph = hue.ptr<uint8_t>(row);
        uint8_t* pc = chroma.ptr<uint8_t>(row);
        for (int x = 0; x < rgb.cols; ++x) {
            const int r = p[3 * x], g = p[3 * x + 1], b = p[3 * x + 2];
            const int sum = r + g + b;
            // This branch also keeps a black pixel from dividing by 0. Hue 255 fails the hue test
            // in FallbackTone, so dark pixels have no say in the tone.
            if (sum <= 90) {
                pc[3 * x] = pc[3 * x + 1] = pc[3 * x + 2] = 255;
                ph[x] = 255;
            } else {
                // For R 200, G 150, B 100 the sum is 450, and the shares are 113 and 85.
                pc[3 * x] = uint8_t(r * 255 / sum);
                pc[3 * x + 1] = uint8_t(g * 255 / sum);
                pc[3 * x + 2] = uint8_t(b);
                // The sum wraps at 256 on purpose, joining the reds from both ends of the circle
                // into one range: hue 250 becomes 94 and hue 10 becomes 110.
                ph[x] = uint8_t(h[3 * x] + 100);
            }
        }
    }
}

std::optional<ToneEstimate> FallbackTone(const cv::Mat& cb, const cv::Mat& cr, const cv::Mat& hue,
                                         const cv::Mat& chroma) {
    Histogram red{}, green{};
    for (int row = 0; row < cb.rows; ++row) {
        const uint8_t* pb = cb.ptr<uint8_t>(row);
        const uint8_t* pr = cr.ptr<uint8_t>(row);
        const uint8_t* ph = hue.ptr<uint8_t>(row);
        const uint8_t* pc = chroma.ptr<uint8_t>(row);
        for (int x = 0; x < cb.cols; ++x) {
            // The shifted hue below 150 stands for unshifted hues 156..255 and 0..49.
            if (pb[x] < 71 || pb[x] > 139 || pr[x] < 136 || pr[x] > 184 || ph[x] >= 150) continue;
            ++red[pc[3 * x]];
            ++green[pc[3 * x + 1]];
        }
    }
    const std::optional<int> r = HistogramEstimate(red);
    const std::optional<int> g = HistogramEstimate(green);
    if (!r || !g) return std::nullopt;
    return ToneEstimate{*r, *g};
}

bool ColourDistance(const cv::Mat& chroma, ToneEstimate tone, cv::Mat& distance) {
    cv::Mat d(chroma.size(), CV_32SC1);
    int largest = 0;
    for (int row = 0; row < chroma.rows; ++row) {
        const uint8_t* pc = chroma.ptr<uint8_t>(row);
        int32_t* pd = d.ptr<int32_t>(row);
        for (int x = 0; x < chroma.cols; ++x) {
            // The third channel is plain blue, not a share, and takes no part in the distance.
            pd[x] = std::abs(pc[3 * x + 1] - tone.green) + std::abs(pc[3 * x] - tone.red);
            largest = std::max(largest, pd[x]);
        }
    }
    if (largest == 0) return false;
    distance.create(chroma.size(), CV_8UC1);
    // The factor 5 saturates everything from about a fifth of the largest distance. Likelihood
    // accepts values below 100: with a largest distance of 200, a distance of 15 gives 95 and
    // passes, while 16 gives 102 and does not.
    for (int row = 0; row < chroma.rows; ++row) {
        const int32_t* pd = d.ptr<int32_t>(row);
        uint8_t* out = distance.ptr<uint8_t>(row);
        for (int x = 0; x < chroma.cols; ++x)
            out[x] = uint8_t(std::min(255, int(float(pd[x]) * 255.0f / float(largest) * 5.0f)));
    }
    return true;
}

bool EdgeMagnitude(const cv::Mat& y, cv::Mat& edges) {
    cv::Mat magnitude(y.size(), CV_32SC1, cv::Scalar(0));
    int largest = 0;
    // The bounds keep the 3 x 3 window inside the picture, and the skipped border stays 0. Fewer
    // than 4 rows or columns leave nothing to visit, so the result is false.
    for (int row = 2; row + 1 < y.rows; ++row) {
        int32_t* pm = magnitude.ptr<int32_t>(row);
        for (int x = 2; x + 1 < y.cols; ++x) {
            const int centre = y.at<uint8_t>(row, x);
            int sum = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int diff = y.at<uint8_t>(row + dy, x + dx) - centre;
                    sum += diff * diff;
                }
            // Eight neighbours that each differ by 10 give the root of 800, stored as 28. Values
            // can exceed 255, hence the 32-bit picture until scaling.
            pm[x] = RoundHalfAway(std::sqrt(float(sum)));
            largest = std::max(largest, pm[x]);
        }
    }
    if (largest == 0) return false;
    edges.create(y.size(), CV_8UC1);
    for (int row = 0; row < y.rows; ++row) {
        const int32_t* pm = magnitude.ptr<int32_t>(row);
        uint8_t* out = edges.ptr<uint8_t>(row);
        for (int x = 0; x < y.cols; ++x) out[x] = uint8_t(std::min(255, int(float(pm[x]) * 255.0f / float(largest))));
    }
    return true;
}

void CleanEdges(cv::Mat& edges, int radius) {
    Histogram histogram{};
    for (int row = 0; row < edges.rows; ++row) {
        const uint8_t* p = edges.ptr<uint8_t>(row);
        for (int x = 0; x < edges.cols; ++x) ++histogram[p[x]];
    }
    // Edges all at full strength have no median below 255: any threshold keeps them.
    const int median = HistogramEstimate(histogram).value_or(0);
    // A median of 4 gives 22 and one of 9 gives 37; from 10 on the threshold is fixed at 30.
    const int threshold = median < 10 ? 10 + 3 * median : 30;
    // THRESH_TOZERO keeps only values above its limit, so the - 1 lets a value equal to the
    // threshold survive.
    cv::threshold(edges, edges, threshold - 1, 0, cv::THRESH_TOZERO);
    cv::equalizeHist(edges, edges);
    cv::Mat sums;
    // The sums are taken before any pixel is cleared, so the result doesn't depend on scan order.
    // A lone edge of 255 stays under 300 and goes; two such pixels within one window stay.
    cv::boxFilter(edges, sums, CV_32S, cv::Size(7, 7), cv::Point(-1, -1), false, cv::BORDER_REPLICATE);
    for (int row = 0; row < edges.rows; ++row) {
        uint8_t* p = edges.ptr<uint8_t>(row);
        const int32_t* s = sums.ptr<int32_t>(row);
        for (int x = 0; x < edges.cols; ++x)
            if (s[x] < 300) p[x] = 0;
    }
    // Radius 10 gives k = 3, a 7 x 7 square.
    const int k = radius / 4 + 1;
    const cv::Mat square = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(2 * k + 1, 2 * k + 1));
    cv::dilate(edges, edges, square, cv::Point(-1, -1), 1, cv::BORDER_CONSTANT, cv::Scalar(0));
}

bool Likelihood(const cv::Mat& distance, const cv::Mat& edges, cv::Mat& likelihood) {
    cv::Mat magnitude(distance.size(), CV_32SC1);
    int largest = 0;
    for (int row = 0; row < distance.rows; ++row) {
        const uint8_t* pc = distance.ptr<uint8_t>(row);
        const uint8_t* pe = edges.ptr<uint8_t>(row);
        int32_t* pm = magnitude.ptr<int32_t>(row);
        for (int x = 0; x < distance.cols; ++x) {
            if (pc[x] >= 100) {
                // The mark must differ from 0, which is a perfect match and becomes likelihood
                // 255.
                pm[x] = -1;  // not skin
                continue;
            }
            // Distance 30 and edge 40 give 50; if the largest is 250, the likelihood is 255 - 51 =
            // 204.
            pm[x] = RoundHalfAway(std::sqrt(float(pc[x] * pc[x] + pe[x] * pe[x])));
            largest = std::max(largest, pm[x]);
        }
    }
    // Reached both when no pixel is a candidate and when every candidate matches exactly with no
    // edge.
    if (largest == 0) return false;
    likelihood.create(distance.size(), CV_8UC1);
    for (int row = 0; row < distance.rows; ++row) {
        const int32_t* pm = magnitude.ptr<int32_t>(row);
        uint8_t* out = likelihood.ptr<uint8_t>(row);
        for (int x = 0; x < distance.cols; ++x)
            out[x] = pm[x] < 0 ? 0 : uint8_t(255 - int(float(pm[x]) * 255.0f / float(largest)));
    }
    return true;
}

void SmoothedOverlay(cv::Mat& rgb, cv::Mat& likelihood, int radius, cv::Mat& bgra) {
    if (radius >= 6) cv::blur(likelihood, likelihood, cv::Size(3, 3), cv::Point(-1, -1), cv::BORDER_REPLICATE);
    cv::Mat mask(likelihood.size(), CV_8UC1, cv::Scalar(0));
    for (int row = 0; row < likelihood.rows; ++row) {
        uint8_t* pl = likelihood.ptr<uint8_t>(row);
        uint8_t* pm = mask.ptr<uint8_t>(row);
        uint8_t* pc = rgb.ptr<uint8_t>(row);
        for (int x = 0; x < likelihood.cols; ++x) {
            // Blackened pixels add nothing to the colour sums and are absent from the mask, so
            // dividing sum by count averages skin alone.
            if (pl[x] <= 10) {
                pl[x] = 0;
                pc[3 * x] = pc[3 * x + 1] = pc[3 * x + 2] = 0;
            } else {
                pm[x] = 1;
            }
        }
    }
    cv::Mat colourSums, counts;
    const cv::Size window(radius, radius);
    cv::boxFilter(rgb, colourSums, CV_32S, window, cv::Point(-1, -1), false, cv::BORDER_REPLICATE);
    cv::boxFilter(mask, counts, CV_32S, window, cv::Point(-1, -1), false, cv::BORDER_REPLICATE);
    bgra.create(rgb.size(), CV_8UC4);
    const int width = rgb.cols, height = rgb.rows;
    for (int row = 0; row < height; ++row) {
        const int32_t* ps = colourSums.ptr<int32_t>(row);
        const int32_t* pn = counts.ptr<int32_t>(row);
        uint8_t* pl = likelihood.ptr<uint8_t>(row);
        uint8_t* out = bgra.ptr<uint8_t>(row);
        // With radius 10 and width 480, columns 11..469 are inside. A picture no more than 2 *
        // radius + 1 high or wide has no inside and comes out fully transparent.
        const bool rowInside = row > radius && row < height - radius;
        for (int x = 0; x < width; ++x, out += 4) {
            const bool inside = rowInside && x > radius && x < width - radius;
            if (!inside) pl[x] = 0;
            int rgbMean[3] = {0, 0, 0};
            if (inside && pn[x] != 0)
                for (int c = 0; c < 3; ++c) rgbMean[c] = ps[3 * x + c] / pn[x];
            const int alpha = pl[x];
            // Adding 127 rounds to nearest: mean 150 at alpha 100 gives 59, not 58. No colour can
            // exceed its alpha, as premultiplied pixels require.
            out[0] = uint8_t((rgbMean[2] * alpha + 127) / 255);
            out[1] = uint8_t((rgbMean[1] * alpha + 127) / 255);
            out[2] = uint8_t((rgbMean[0] * alpha + 127) / 255);
            out[3] = uint8_t(alpha);
        }
    }
}

}  // namespace vcapture::skin
