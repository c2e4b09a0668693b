#pragma once
// A webcam's own settings (brightness, contrast, white balance ...) as the driver lists them,
// read and changed through a descriptor of their own, so they can be changed while another
// descriptor streams. Used by the settings dialog on the GUI thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/v4l2/v4l2_io.h"

namespace platform::camera {

struct CameraControl {
    enum class Kind { kInteger, kBoolean, kMenu, kButton };
    uint32_t id = 0;
    std::string name;
    Kind kind = Kind::kInteger;
    int32_t minimum = 0;
    int32_t maximum = 0;
    int32_t step = 1;
    int32_t defaultValue = 0;
    int32_t value = 0;
    std::vector<std::pair<int32_t, std::string>> menu;  // value, text (menus only)
};

class CameraControls {
public:
    explicit CameraControls(std::shared_ptr<v4l2::IV4l2Io> io) : io_(std::move(io)) {}
    ~CameraControls();
    CameraControls(const CameraControls&) = delete;
    CameraControls& operator=(const CameraControls&) = delete;

    // 0 or the errno of the open.
    int Open(const std::string& path);
    // The enabled integer, boolean, menu and button controls in the driver's order, each with its
    // current value; empty when the device lists none or is not open.
    std::vector<CameraControl> List();
    // False when the driver refuses (out of range, read-only, device gone).
    bool Set(uint32_t id, int32_t value);
    bool Get(uint32_t id, int32_t& value);

private:
    std::shared_ptr<v4l2::IV4l2Io> io_;
    int fd_ = -1;
};

}  // namespace platform::camera
