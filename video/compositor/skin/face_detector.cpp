#include "video/compositor/skin/face_detector.h"

#include <filesystem>
#include <string>

#include "base/app_settings.h"
#include "base/logfile.h"
#include "platform/sys/resources.h"

namespace vcapture::skin {

namespace {

// A cascade that throws while loading (a damaged file) counts as not loaded.
bool TryLoadFile(cv::CascadeClassifier& classifier, const std::filesystem::path& file) {
    std::error_code error;
    if (file.empty() || !std::filesystem::is_regular_file(file, error)) return false;
    try {
        return classifier.load(file.string()) && !classifier.empty();
    } catch (const cv::Exception&) {
        return false;
    }
}

bool TryLoadEmbedded(cv::CascadeClassifier& classifier) {
    const std::span<const uint8_t> bytes = platform::sys::FindResource("HAAR_FACE", "BINARY");
    if (bytes.empty()) return false;
    try {
        const cv::FileStorage storage(std::string(bytes.begin(), bytes.end()),
                                      cv::FileStorage::READ | cv::FileStorage::MEMORY);
        return storage.isOpened() && classifier.read(storage.getFirstTopLevelNode()) && !classifier.empty();
    } catch (const cv::Exception&) {
        return false;
    }
}

}  // namespace

CascadeFaceDetector::CascadeFaceDetector() {
    // The program's own cascade; a file (which anyone who can write there could change) only
    // when the settings table names one.
    if (TryLoadFile(classifier_, GetAppSetting(kFaceCascadeSetting))) return;
    classifier_ = cv::CascadeClassifier();
    if (TryLoadEmbedded(classifier_)) return;
    classifier_ = cv::CascadeClassifier();
    g_logfile.PrintA("Error loading face haar cscades");
}

std::vector<cv::Rect> CascadeFaceDetector::detect(const cv::Mat& grey) {
    std::vector<cv::Rect> faces;
    if (classifier_.empty()) return faces;
    try {
        classifier_.detectMultiScale(grey, faces, 1.2, 3, 0, cv::Size(15, 15));
    } catch (const cv::Exception&) {
        faces.clear();
    }
    return faces;
}

}  // namespace vcapture::skin
