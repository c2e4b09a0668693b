/*
 * Turns each accepted frame into a PNG file. The driver prepares the folder and hands it to a new
 * camera, which checks a frame against the format table, flips it, writes it under a temporary
 * name and renames it into place. Failure at any of these file steps makes SetFrame return false.
 */
#include "platform/vcam/file_sink_camera.h"

#include <array>
#include <mutex>
#include <system_error>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "platform/vcam/virtual_camera_formats.h"

namespace platform::vcam {

namespace {

class FileSinkCamera final : public ControlValueCamera {
public:
    FileSinkCamera(std::filesystem::path folder, uint32_t openedFormats)
        : folder_(std::move(folder)), openedFormats_(openedFormats) {}

    bool GetOpenedFormats(uint32_t& mask) override {
        mask = openedFormats_;
        return true;
    }

    bool SetFrame(uint32_t property, const uint8_t* bytes, size_t count) override {
        // The signed difference makes a property below the first frame property a negative row.
        // Property 15 gives row 10, 1280x720, which needs exactly 2764800 bytes.
        const int row = int(property) - int(kFirstFrameProperty);
        if (!bytes || row < 0 || row >= kFormatCount || count != FrameBytes(row)) return false;
        const int width = VirtualCameraFormats[row].width;
        const int height = VirtualCameraFormats[row].height;
        // Held until the rename is done, because frames of one size also share one temporary file.
        std::lock_guard<std::mutex> guard(lock_);
        // The Mat wraps the caller's bytes without copying; flip only reads them, which is why the
        // const_cast does no harm.
        const cv::Mat bottomUp(height, width, CV_8UC3, const_cast<uint8_t*>(bytes));
        cv::flip(bottomUp, pictures_[row], 0);
        const std::filesystem::path path = FileSinkCameraDriver::PicturePath(folder_, width, height);
        std::filesystem::path partial = path;
        // The prefix leaves the .png ending in place, from which imwrite picks its encoder.
        partial.replace_filename("~" + path.filename().string());
        try {
            if (!cv::imwrite(partial.string(), pictures_[row], {cv::IMWRITE_PNG_COMPRESSION, 1})) return false;
        } catch (const cv::Exception&) {
            return false;
        }
        std::error_code error;
        std::filesystem::rename(partial, path, error);
        return !error;
    }


private:
    std::filesystem::path folder_;
    uint32_t openedFormats_;
    std::mutex lock_;  // guards pictures_
    std::array<cv::Mat, kFormatCount> pictures_;
};

}  // namespace

std::filesystem::path FileSinkCameraDriver::PicturePath(const std::filesystem::path& folder, int width, int height) {
    return folder / ("virtual-camera-" + std::to_string(width) + "x" + std::to_string(height) + ".png");
}

std::shared_ptr<IVirtualCamera> FileSinkCameraDriver::FindByName(const std::string& name) {
    if (name != kDriverName) return nullptr;
    std::error_code error;
    // The error is not examined: the directory test below decides, whether the folder was just
    // made or already there.
    std::filesystem::create_directories(folder_, error);
    if (!std::filesystem::is_directory(folder_, error)) return nullptr;
    return std::make_shared<FileSinkCamera>(folder_, openedFormats_);
}

}  // namespace platform::vcam
