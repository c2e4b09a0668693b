#include "video/compositor/skin/face_detector.h"

#include <filesystem>
#include <mutex>

#include "base/app_folders.h"
#include "base/files.h"
#include "base/logfile.h"

namespace vcapture::skin {

namespace {

// A cascade that throws while loading (a damaged file) counts as not loaded.
bool TryLoad(cv::CascadeClassifier& classifier, const std::filesystem::path& file) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) return false;
    try {
        return classifier.load(file.string()) && !classifier.empty();
    } catch (const cv::Exception&) {
        return false;
    }
}

}  // namespace

CascadeFaceDetector::CascadeFaceDetector() {
    // Two webcams starting together must not read the file while the other one writes it.
    static std::mutex fileLock;
    std::lock_guard<std::mutex> lock(fileLock);
    const std::string folder = GetUserDataFolder();
    const std::filesystem::path file = std::filesystem::path(folder) / "haar.xml";
    if (!folder.empty() && TryLoad(classifier_, file)) return;
    if (!folder.empty() && SaveResourceToFile("HAAR_FACE", "BINARY", file) && TryLoad(classifier_, file)) return;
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
