#pragma once
// The per-frame steps of skin smoothing, each on 8-bit pictures of the work size. They are apart
// from the smoother so that each can be checked against a plain reference. Functions that divide
// by a largest value return false when that value is 0: the frame then gets no overlay.
#include <array>
#include <cstdint>
#include <optional>

#include <opencv2/core.hpp>

namespace vcapture::skin {

using Histogram = std::array<uint32_t, 256>;

// The smallest value whose cumulative count reaches half of the counted pixels (integer halving)
// in one channel of a 3-channel picture over the rectangle, counting values in lowest..highest;
// 0 when nothing was counted. The rectangle is cut to the picture.
int ChannelMedianInRect(const cv::Mat& picture3, cv::Rect rect, int lowest, int highest, int channel);

// The fractional median of bins 0..254: round(k + (cumulative - half) / half) for the first bin k
// whose cumulative count reaches half = (sum of bins 0..254) / 2; nothing when half is 0, 0 when
// no bin reaches it.
std::optional<int> HistogramEstimate(const Histogram& histogram);

// BT.601 video range (Y 16..235, Cb and Cr 16..240) from an RGB picture.
void RgbToYCbCr601(const cv::Mat& rgb, cv::Mat& y, cv::Mat& cb, cv::Mat& cr);

// The hue on 0..255 for the whole circle and the chromaticity picture (red and green share of
// R + G + B on 0..255, third channel B); dark pixels (R + G + B <= 90) get chromaticity white and
// hue 255, the others their hue shifted by 100.
void HueAndChromaticity(const cv::Mat& rgb, cv::Mat& hue, cv::Mat& chroma);

// The skin-tone estimate from pixels inside the Cb, Cr and shifted-hue skin ranges: red and green
// fractional medians of their chromaticity, or nothing when either median has no half.
struct ToneEstimate {
    int red = 0;
    int green = 0;
};
std::optional<ToneEstimate> FallbackTone(const cv::Mat& cb, const cv::Mat& cr, const cv::Mat& hue,
                                         const cv::Mat& chroma);

// min(255, D * 255 / Dmax * 5) with D the chromaticity distance to the tone.
bool ColourDistance(const cv::Mat& chroma, ToneEstimate tone, cv::Mat& distance);

// The gradient magnitude against the 8 neighbours, scaled to the largest.
bool EdgeMagnitude(const cv::Mat& y, cv::Mat& edges);

// Drops weak edges, equalises, drops isolated ones and widens the rest by radius / 4 + 1.
void CleanEdges(cv::Mat& edges, int radius);

// 255 - L * 255 / Lmax for skin candidates (distance below 100), L = |(distance, edge)|; 0 else.
bool Likelihood(const cv::Mat& distance, const cv::Mat& edges, cv::Mat& likelihood);

// Masked box mean of the RGB picture over skin pixels (likelihood above 10) in a radius x radius
// window, written as premultiplied BGRA with alpha = likelihood; everything within the radius of
// a border is transparent. Blackens the non-skin pixels of rgb on the way.
void SmoothedOverlay(cv::Mat& rgb, cv::Mat& likelihood, int radius, cv::Mat& bgra);

}  // namespace vcapture::skin
