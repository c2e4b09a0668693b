/*
 * Lists, reads and writes the controls of one V4L2 device through a descriptor that the object
 * owns. Until Open has succeeded, List comes back empty and Get and Set return false without
 * asking the driver. List walks the controls by id and calls Get for the current values; nothing
 * is cached, so a later List asks the driver afresh.
 */
#include "platform/camera/camera_controls.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/videodev2.h>

#include <cstring>

namespace platform::camera {

namespace {

// The driver's text sits in a fixed array that may be full to its last byte, so the search for the
// terminator stops at size.
std::string TextOf(const uint8_t* text, size_t size) {
    return std::string(reinterpret_cast<const char*>(text), strnlen(reinterpret_cast<const char*>(text), size));
}

}  // namespace

CameraControls::~CameraControls() {
    if (fd_ >= 0) io_->Close(fd_);
}

int CameraControls::Open(const std::string& path) {
    // The old descriptor goes first, so a failed reopen leaves the object closed and not on the
    // earlier device.
    if (fd_ >= 0) io_->Close(fd_);
    fd_ = io_->Open(path, O_RDWR | O_NONBLOCK);
    return fd_ < 0 ? errno : 0;
}

std::vector<CameraControl> CameraControls::List() {
    std::vector<CameraControl> controls;
    if (fd_ < 0) return controls;
    // The flag alone asks for the lowest control; the flag joined to an id asks for the next
    // higher one, so ids may have gaps.
    uint32_t next = V4L2_CTRL_FLAG_NEXT_CTRL;
    // A driver that never ends the list, or lists far more controls and menu items than any
    // camera has, is cut off: the list asks at most this many questions in all.
    size_t questions = 8192;
    const auto ask = [&](unsigned long request, void* argument) {
        if (questions == 0) return false;
        --questions;
        return io_->Ioctl(fd_, request, argument) == 0;
    };
    for (;;) {
        v4l2_queryctrl query{};
        query.id = next;
        if (!ask(VIDIOC_QUERYCTRL, &query)) break;
        // Advanced before the skips below: a skipped control would otherwise be asked for again
        // until the questions ran out.
        next = query.id | V4L2_CTRL_FLAG_NEXT_CTRL;
        if (query.flags & V4L2_CTRL_FLAG_DISABLED) continue;
        CameraControl control;
        switch (query.type) {
        case V4L2_CTRL_TYPE_INTEGER: control.kind = CameraControl::Kind::kInteger; break;
        case V4L2_CTRL_TYPE_BOOLEAN: control.kind = CameraControl::Kind::kBoolean; break;
        case V4L2_CTRL_TYPE_MENU: control.kind = CameraControl::Kind::kMenu; break;
        case V4L2_CTRL_TYPE_BUTTON: control.kind = CameraControl::Kind::kButton; break;
        default: continue;  // classes, strings, 64-bit and compound controls are not shown
        }
        control.id = query.id;
        control.name = TextOf(query.name, sizeof query.name);
        control.minimum = query.minimum;
        control.maximum = query.maximum;
        control.step = query.step > 0 ? query.step : 1;
        control.defaultValue = query.default_value;
        if (control.kind != CameraControl::Kind::kButton && !Get(control.id, control.value))
            control.value = control.defaultValue;
        // The range is the driver's: counted in 64 bits, so no pair of limits overflows.
        if (control.kind == CameraControl::Kind::kMenu && control.minimum <= control.maximum &&
            int64_t{control.maximum} - control.minimum < 256) {
            // The 64-bit counter can step past a maximum of INT32_MAX, which is what ends the loop
            // in that case.
            for (int64_t item = control.minimum; item <= control.maximum; ++item) {
                v4l2_querymenu entry{};
                entry.id = control.id;
                entry.index = uint32_t(item);
                // A menu may have holes. A refused index is left out, which is why each entry
                // carries its own value.
                if (ask(VIDIOC_QUERYMENU, &entry))
                    control.menu.emplace_back(int32_t(item), TextOf(entry.name, sizeof entry.name));
            }
        }
        controls.push_back(std::move(control));
    }
    return controls;
}

bool CameraControls::Set(uint32_t id, int32_t value) {
    if (fd_ < 0) return false;
    v4l2_control control{id, value};
    return io_->Ioctl(fd_, VIDIOC_S_CTRL, &control) == 0;
}

bool CameraControls::Get(uint32_t id, int32_t& value) {
    if (fd_ < 0) return false;
    v4l2_control control{id, 0};
    if (io_->Ioctl(fd_, VIDIOC_G_CTRL, &control) != 0) return false;
    value = control.value;
    return true;
}

}  // namespace platform::camera
