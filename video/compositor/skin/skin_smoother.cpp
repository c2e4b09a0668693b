#include "video/compositor/skin/skin_smoother.h"

#include <algorithm>
#include <cstring>

#include <opencv2/imgproc.hpp>

namespace vcapture {

namespace {

// A work picture this many rows high or more comes from a frame far taller than wide, which no
// camera or file delivers; analysing it would cost gigabytes.
constexpr int kMaxWorkHeight = 4 * SkinSmoother::kWorkWidth;
// The edge and window steps need a few rows around every pixel.
constexpr int kMinWorkHeight = 4;
constexpr int kMaxPitch = 8;

bool LearnedFromFaceAt(int32_t frameCount) { return frameCount == 20 || frameCount % 60 == 0; }

}  // namespace

SkinSmoother::SkinSmoother(std::unique_ptr<skin::IFaceDetector> detector) : detector_(std::move(detector)) {}

bool SkinSmoother::Process(platform::gfx::ConstImageView bgra, int32_t radius, platform::gfx::Surface& overlay) {
    if (radius < 1 || radius > kMaxRadius || !bgra.data || bgra.width <= 0 || bgra.height <= 0) {
        radius_ = 0;
        return false;
    }
    radius_ = radius;
    if (!prepare(bgra.width, bgra.height)) return false;
    return smoothFaces(bgra, overlay);
}

bool SkinSmoother::prepare(int width, int height) {
    if (width == frameWidth_ && height == frameHeight_) return workHeight_ >= kMinWorkHeight;
    frameWidth_ = width;
    frameHeight_ = height;
    const float exact = float(kWorkWidth) / float(width) * float(height);
    workHeight_ = exact >= float(kMaxWorkHeight) ? kMaxWorkHeight : int32_t(exact);
    if (workHeight_ < kMinWorkHeight || exact >= float(kMaxWorkHeight)) {
        workHeight_ = 0;
        return false;
    }
    const cv::Size work(kWorkWidth, workHeight_);
    small_.create(work, CV_8UC4);
    rgb_.create(work, CV_8UC3);
    detection_.create(cv::Size(kDetectWidth, workHeight_ * kDetectWidth / kWorkWidth), CV_8UC1);
    return true;
}

void SkinSmoother::learnFromFaces() {
    if (detection_.rows < 1) return;
    cv::resize(y_, detection_, detection_.size(), 0, 0, cv::INTER_LINEAR);
    const float scale = float(kDetectWidth) / float(kWorkWidth);
    const std::vector<cv::Rect> faces = detector_ ? detector_->detect(detection_) : std::vector<cv::Rect>{};
    // Each face in turn: the last one's tone stays.
    for (const cv::Rect& face : faces) {
        cv::Rect rect(int(float(face.x) / scale), int(float(face.y) / scale), int(float(face.width) / scale),
                      int(float(face.height) / scale));
        if (rect.y > 5) {
            rect.y -= 5;
            rect.height += 5;
        }
        tone_.red = skin::ChannelMedianInRect(chroma_, rect, 40, 240, 0);
        tone_.green = skin::ChannelMedianInRect(chroma_, rect, 20, tone_.red, 1);
    }
}

bool SkinSmoother::smoothFaces(platform::gfx::ConstImageView bgra, platform::gfx::Surface& overlay) {
    ++frameCount_;
    const cv::Mat frame(bgra.height, bgra.width, CV_8UC4, const_cast<uint8_t*>(bgra.data), size_t(bgra.stride));
    cv::resize(frame, small_, small_.size(), 0, 0, cv::INTER_NEAREST);
    cv::cvtColor(small_, rgb_, cv::COLOR_BGRA2RGB);
    skin::RgbToYCbCr601(rgb_, y_, cb_, cr_);
    skin::HueAndChromaticity(rgb_, hue_, chroma_);
    if (LearnedFromFaceAt(frameCount_)) learnFromFaces();
    if (tone_.red == 0 || tone_.green == 0) {
        const std::optional<skin::ToneEstimate> fallback = skin::FallbackTone(cb_, cr_, hue_, chroma_);
        if (!fallback) return false;
        tone_ = *fallback;
    }
    if (!skin::ColourDistance(chroma_, tone_, distance_)) return false;
    // A frame narrower than the work picture is stretched to it: its pixels, and the grain
    // they carry, are this many work pixels wide (at most 8, which frames 60 pixels wide reach:
    // narrower ones are no pictures worth a wider blur).
    const int pitch = std::clamp((kWorkWidth + frameWidth_ / 2) / frameWidth_, 1, kMaxPitch);
    // Grain is no edge: edges are looked for on the picture with its grain evened out.
    cv::GaussianBlur(y_, ySmooth_, cv::Size(), pitch, pitch, cv::BORDER_REPLICATE);
    if (!skin::EdgeMagnitude(ySmooth_, edges_)) return false;
    skin::CleanEdges(edges_, radius_);
    if (!skin::Likelihood(distance_, edges_, likelihood_)) return false;
    // A stretched frame's radius counts its own pixels: a small frame is smoothed as much as a large one.
    skin::SmoothedOverlay(rgb_, likelihood_, radius_ * pitch, result_);
    overlay.Resize(kWorkWidth, workHeight_);
    for (int row = 0; row < workHeight_; ++row)
        std::memcpy(overlay.Row(row), result_.ptr<uint8_t>(row), size_t(kWorkWidth) * 4);
    return true;
}

}  // namespace vcapture
