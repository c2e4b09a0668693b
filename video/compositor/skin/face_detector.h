#pragma once
// Where the smoother learns faces from: the Haar cascade in the data folder, or whatever a test
// hands in.
#include <memory>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/objdetect.hpp>

namespace vcapture::skin {

class IFaceDetector {
public:
    virtual ~IFaceDetector() = default;
    // Face rectangles in the 8-bit grey picture's pixels.
    virtual std::vector<cv::Rect> detect(const cv::Mat& grey) = 0;
};

// The settings table's entry naming a face cascade file to use in place of the embedded one.
inline constexpr const char* kFaceCascadeSetting = "face_cascade";

// The cascade file the settings table names, when it names a usable one, else the embedded
// "HAAR_FACE"; without either, "Error loading face haar cscades" is logged and nothing is ever
// found (the smoother then learns the tone otherwise). No file of the data folder is read.
class CascadeFaceDetector : public IFaceDetector {
public:
    CascadeFaceDetector();
    std::vector<cv::Rect> detect(const cv::Mat& grey) override;

private:
    cv::CascadeClassifier classifier_;
};

}  // namespace vcapture::skin
