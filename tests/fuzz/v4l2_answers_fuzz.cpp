// What a webcam's driver answers to the mode and control queries: the device list probe (card,
// formats, sizes, intervals) and the settings window's control list, against a scripted device
// whose every answer comes from the input. Each request takes one byte (odd: the request fails)
// and then fills its structure from the next bytes, whatever the structure's fields say. Past the
// end the input starts again, so an input can stand for a driver that never ends a list.
#include <errno.h>
#include <linux/ioctl.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "platform/camera/camera_controls.h"
#include "platform/camera/camera_modes.h"
#include "platform/v4l2/scripted_v4l2_io.h"

namespace {

class FuzzedAnswers final : public platform::v4l2::ScriptedRequests {
public:
    FuzzedAnswers(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    int Ioctl(platform::v4l2::ScriptedDevice&, unsigned long request, void* argument) override {
        if (size_ == 0 || Next() & 1) {
            errno = EINVAL;
            return -1;
        }
        auto* bytes = static_cast<uint8_t*>(argument);
        for (size_t i = 0; i < _IOC_SIZE(request); ++i) bytes[i] = Next();
        return 0;
    }

    int Poll(int, int) override { return 0; }

private:
    uint8_t Next() {
        const uint8_t byte = data_[at_];
        at_ = (at_ + 1) % size_;
        return byte;
    }

    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto io = std::make_shared<platform::v4l2::ScriptedV4l2Io>();
    platform::v4l2::ScriptedDevice device;
    device.path = "/dev/video0";
    device.requests = std::make_shared<FuzzedAnswers>(data, size);
    io->AddDevice(device);
    platform::camera::ProbeCameras(*io);

    platform::v4l2::ScriptedDevice controlled = device;
    controlled.path = "/dev/video1";
    controlled.requests = std::make_shared<FuzzedAnswers>(data, size);
    io->AddDevice(controlled);
    platform::camera::CameraControls controls(io);
    if (controls.Open("/dev/video1") == 0) {
        for (const platform::camera::CameraControl& control : controls.List()) {
            int32_t value = 0;
            controls.Get(control.id, value);
            controls.Set(control.id, std::clamp(value, control.minimum, std::max(control.minimum, control.maximum)));
        }
    }
    return 0;
}
