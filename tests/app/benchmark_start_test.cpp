#include "app/benchmark_start.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/vcam/virtual_camera.h"
#include "platform/vcam/virtual_camera_formats.h"

// The camera a benchmark run feeds: found only by Kestrava's name, 1280x720 open, every frame
// and the control value taken.
TEST(BenchmarkStart, CameraHas720pOpenAndTakesEveryFrame) {
    kestrava::InstallBenchmarkCamera();
    const auto driver = platform::vcam::Driver();
    EXPECT_EQ(driver->FindByName("Another Camera"), nullptr);
    const auto camera = driver->FindByName(platform::vcam::kDriverName);
    ASSERT_NE(camera, nullptr);
    uint32_t mask = 0;
    ASSERT_TRUE(camera->GetOpenedFormats(mask));
    EXPECT_EQ(mask, platform::vcam::VirtualCameraFormats[platform::vcam::FormatRowOfSize(1280, 720)].bit);
    const std::vector<uint8_t> frame(1280 * 720 * 3, 7);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(camera->SetFrame(0, frame.data(), frame.size()));
    uint32_t control = 0;
    EXPECT_TRUE(camera->SetControlValue(42));
    EXPECT_TRUE(camera->GetControlValue(control));
    EXPECT_EQ(control, 42u);
    platform::vcam::SetDriver(nullptr);
}

// Live only, nobody reads the camera, so nothing is scaled or converted for it.
TEST(BenchmarkStart, LiveOnlyCameraHasNoReader) {
    kestrava::SetBenchmarkStart(true, true);
    kestrava::InstallBenchmarkCamera();
    const auto camera = platform::vcam::Driver()->FindByName(platform::vcam::kDriverName);
    ASSERT_NE(camera, nullptr);
    uint32_t mask = 1;
    ASSERT_TRUE(camera->GetOpenedFormats(mask));
    EXPECT_EQ(mask, 0u);
    kestrava::SetBenchmarkStart(false);
    platform::vcam::SetDriver(nullptr);
}
