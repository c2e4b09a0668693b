/*
 * Drives the camera that saves its frames as picture files: one bottom-up BGR frame is sent twice
 * and the result is read back with OpenCV. The folder is emptied first, so the single file counted
 * at the end shows that the second frame replaced the first one's picture.
 */
#include "platform/vcam/file_sink_camera.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include <opencv2/imgcodecs.hpp>

#include "platform/vcam/virtual_camera_formats.h"

namespace {

using platform::vcam::FileSinkCameraDriver;
using platform::vcam::kDriverName;
using platform::vcam::kFirstFrameProperty;

TEST(FileSinkCamera, KeepsTheLastFrameOfEachSizeAsATopDownPicture) {
    const std::filesystem::path folder = std::filesystem::path(testing::TempDir()) / "vcam-sink" / "pictures";
    std::filesystem::remove_all(folder);
    FileSinkCameraDriver driver(folder, 0x1 | 0x400);
    EXPECT_EQ(driver.FindByName("Some Other Camera"), nullptr);
    auto camera = driver.FindByName(kDriverName);
    ASSERT_NE(camera, nullptr);
    uint32_t mask = 0;
    EXPECT_TRUE(camera->GetOpenedFormats(mask));
    EXPECT_EQ(mask, 0x401u);

    // Bottom-up: the first rows in memory are the picture's bottom (blue), the last its top (red).
    std::vector<uint8_t> frame(platform::vcam::FrameBytes(0));
    // Three bytes a pixel, blue first; green stays 0. At 320x180 the frame has 172800 bytes, so
    // the first 86400, or 90 rows, are blue.
    for (size_t i = 0; i < frame.size(); i += 3) {
        const bool bottomHalf = i < frame.size() / 2;
        frame[i] = bottomHalf ? 255 : 0;
        frame[i + 2] = bottomHalf ? 0 : 255;
    }
    // One pixel short: the length must match the size the property stands for.
    EXPECT_FALSE(camera->SetFrame(kFirstFrameProperty, frame.data(), frame.size() - 3));
    for (int pass = 0; pass < 2; ++pass) ASSERT_TRUE(camera->SetFrame(kFirstFrameProperty, frame.data(), frame.size()));

    const cv::Mat picture = cv::imread(FileSinkCameraDriver::PicturePath(folder, 320, 180).string());
    ASSERT_EQ(picture.cols, 320);
    ASSERT_EQ(picture.rows, 180);
    // OpenCV also reads blue first, so this is red, from the last row in memory.
    EXPECT_EQ(picture.at<cv::Vec3b>(0, 0), cv::Vec3b(0, 0, 255));
    EXPECT_EQ(picture.at<cv::Vec3b>(179, 319), cv::Vec3b(255, 0, 0));
    // Only the finished picture is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);
}

}  // namespace
