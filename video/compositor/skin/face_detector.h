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

// "haar.xml" in the per-user data folder, written from the embedded "HAAR_FACE" when it does
// not load; without it nothing is ever found (and the smoother learns the tone otherwise).
class CascadeFaceDetector : public IFaceDetector {
public:
    CascadeFaceDetector();
    std::vector<cv::Rect> detect(const cv::Mat& grey) override;

private:
    cv::CascadeClassifier classifier_;
};

}  // namespace vcapture::skin
