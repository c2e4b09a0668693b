#pragma once
// Softens skin in webcam and media-file pictures: analyses a copy reduced to 480 pixels wide,
// learns the skin tone from faces (every 60 frames) or from skin-coloured pixels, and writes a
// 480-wide premultiplied BGRA overlay of skin blurred with a masked box mean, whose alpha is the
// skin likelihood. The layer draws it, scaled, over the unaltered frame. Runs on the thread
// delivering the frame, under the layer's lock; one smoother per layer.
#include <cstdint>
#include <memory>

#include <opencv2/core.hpp>

#include "platform/gfx/image.h"
#include "video/compositor/skin/face_detector.h"
#include "video/compositor/skin/skin_steps.h"

namespace vcapture {

class SkinSmoother {
public:
    static constexpr int kWorkWidth = 480;
    static constexpr int kDetectWidth = 224;
    static constexpr int kMaxRadius = 30;

    explicit SkinSmoother(std::unique_ptr<skin::IFaceDetector> detector);

    // A radius outside 1..30 switches smoothing off for this frame. True when the overlay now
    // holds this frame's smoothing (kWorkWidth x workHeight()) and is to be drawn; false leaves
    // the frame as it is.
    bool Process(platform::gfx::ConstImageView bgra, int32_t radius, platform::gfx::Surface& overlay);

    int32_t radius() const { return radius_; }
    int32_t workHeight() const { return workHeight_; }
    // The learned tone in chromaticity units, 0 while unknown.
    skin::ToneEstimate tone() const { return tone_; }

private:
    bool prepare(int width, int height);
    void learnFromFaces();
    bool smoothFaces(platform::gfx::ConstImageView bgra, platform::gfx::Surface& overlay);

    std::unique_ptr<skin::IFaceDetector> detector_;
    int32_t workHeight_ = 180;
    int32_t frameWidth_ = 0;
    int32_t frameHeight_ = 0;
    int32_t radius_ = 0;
    int32_t frameCount_ = 0;
    skin::ToneEstimate tone_;
    cv::Mat small_, rgb_, y_, ySmooth_, cb_, cr_, hue_, chroma_, distance_, edges_, likelihood_, detection_, result_;
};

}  // namespace vcapture
