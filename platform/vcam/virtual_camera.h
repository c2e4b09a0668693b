#pragma once
// The virtual camera through which other programs receive Kestrava's picture as a webcam. A
// driver finds the camera by its name; the camera reports which of its 18 frame sizes are open
// (virtual_camera_formats.h), takes frames of those sizes as bottom-up packed 24-bit BGR, and
// keeps one 32-bit control value. The process uses one driver: the v4l2loopback device by
// default, or whatever a test installs. Every call refuses by returning false; none throws.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform::vcam {

// The name of Kestrava's camera: the v4l2loopback card label the installer sets.
inline constexpr char kDriverName[] = "Kestrava Video Driver";

class IVirtualCamera {
public:
    virtual ~IVirtualCamera() = default;
    // Bit i set = row i of VirtualCameraFormats is open by a reader.
    virtual bool GetOpenedFormats(uint32_t& mask) = 0;
    // One frame of row property - kFirstFrameProperty: bottom-up packed BGR, width x height x 3
    // bytes. False when the property, the byte count or the device refuses it.
    virtual bool SetFrame(uint32_t property, const uint8_t* bytes, size_t count) = 0;
    virtual bool SetControlValue(uint32_t value) = 0;
    virtual bool GetControlValue(uint32_t& value) = 0;
    // False while the device behind the camera has vanished; a camera that can lose its device
    // looks for it again by itself, and answers no open format until it is back.
    virtual bool DevicePresent() const { return true; }
};

// A camera whose control value is only kept for the driver's readers: every camera of ours.
class ControlValueCamera : public IVirtualCamera {
public:
    bool SetControlValue(uint32_t value) override {
        control_ = value;
        return true;
    }
    bool GetControlValue(uint32_t& value) override {
        value = control_;
        return true;
    }

private:
    std::atomic<uint32_t> control_{0};
};

class IVirtualCameraDriver {
public:
    virtual ~IVirtualCameraDriver() = default;
    // The camera of that name, bound for output; null when there is none.
    virtual std::shared_ptr<IVirtualCamera> FindByName(const std::string& name) = 0;
};

// The process-wide driver.
std::shared_ptr<IVirtualCameraDriver> Driver();
// Installs a driver; null restores the default.
void SetDriver(std::shared_ptr<IVirtualCameraDriver> driver);

}  // namespace platform::vcam
