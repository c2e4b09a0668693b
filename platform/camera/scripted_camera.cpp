/*
 * Plays a webcam in memory, answering V4L2 requests and polls from listed formats, controls and
 * queued frames. Ioctl takes lock_ and passes most requests to private helpers, which count on the
 * lock being held. A frame waits in frames_ after QueueFrame until VIDIOC_DQBUF copies it into the
 * device's memory, which needs streaming on and a buffer queued. New frames, queued buffers,
 * stream switches and Unplug signal frameArrived_, on which Poll waits.
 */
#include "platform/camera/scripted_camera.h"

#include <errno.h>
#include <linux/videodev2.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/camera/camera_modes.h"

namespace platform::camera {

namespace {

bool SameSize(const ScriptedCamera::Format& format, uint32_t pixelFormat, uint32_t width, uint32_t height) {
    return format.pixelFormat == pixelFormat && format.width == width && format.height == height;
}

}  // namespace

ScriptedCamera::ScriptedCamera(std::vector<Format> formats, std::vector<CameraControl> controls)
    : formats_(std::move(formats)), controls_(std::move(controls)) {
    if (!formats_.empty()) {
        // The first listed format is current from the start, so VIDIOC_G_FMT has an answer before
        // anything was set.
        ApplyFormat(formats_.front().pixelFormat, formats_.front().width, formats_.front().height);
        if (!formats_.front().intervals.empty()) interval_ = formats_.front().intervals.front();
    }
}

v4l2::ScriptedDevice ScriptedCamera::Device(const std::string& path, const std::string& card,
                                            std::shared_ptr<ScriptedCamera> camera) {
    v4l2::ScriptedDevice device;
    device.path = path;
    device.driver = "uvcvideo";
    device.card = card;
    device.deviceCaps = v4l2::kCapVideoCapture | v4l2::kCapStreaming;
    // The device shares the camera, so a test that keeps its own pointer can go on queueing frames
    // or unplug it.
    device.requests = std::move(camera);
    return device;
}

// Adds padding to each line of an uncompressed picture. Set it before the buffers are requested:
// VIDIOC_REQBUFS sizes the memory with ImageSize, and later requests compute buffer offsets from
// it again.
void ScriptedCamera::SetExtraStride(uint32_t bytes) {
    std::lock_guard<std::mutex> guard(lock_);
    extraStride_ = bytes;
}

// Frames may be queued before streaming starts. They wait in order, and each successful dequeue
// takes one.
void ScriptedCamera::QueueFrame(std::vector<uint8_t> bytes) {
    {
        std::lock_guard<std::mutex> guard(lock_);
        frames_.push_back(std::move(bytes));
    }
    // Signalled after the lock is released, so a woken Poll can take it at once.
    frameArrived_.notify_all();
}

// From here on every ioctl and poll fails with ENODEV, even with frames still queued.
void ScriptedCamera::Unplug() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        gone_ = true;
    }
    frameArrived_.notify_all();
}

uint32_t ScriptedCamera::PixelFormat() const {
    std::lock_guard<std::mutex> guard(lock_);
    return pixelFormat_;
}
uint32_t ScriptedCamera::Width() const {
    std::lock_guard<std::mutex> guard(lock_);
    return width_;
}
uint32_t ScriptedCamera::Height() const {
    std::lock_guard<std::mutex> guard(lock_);
    return height_;
}
std::pair<uint32_t, uint32_t> ScriptedCamera::Interval() const {
    std::lock_guard<std::mutex> guard(lock_);
    return interval_;
}
bool ScriptedCamera::Streaming() const {
    std::lock_guard<std::mutex> guard(lock_);
    return streaming_;
}
size_t ScriptedCamera::FramesDelivered() const {
    std::lock_guard<std::mutex> guard(lock_);
    return delivered_;
}
size_t ScriptedCamera::FramesQueued() const {
    std::lock_guard<std::mutex> guard(lock_);
    return frames_.size();
}
int32_t ScriptedCamera::ControlValue(uint32_t id) const {
    std::lock_guard<std::mutex> guard(lock_);
    for (const CameraControl& control : controls_)
        if (control.id == id) return control.value;
    // An unknown id reads as 0 too, the same as a control whose value is 0.
    return 0;
}

// Reports an error the way a system call does, -1 with errno set, since callers such as
// CameraStream read errno.
int ScriptedCamera::Fail(int error) {
    errno = error;
    return -1;
}

// The caller holds lock_. A frame without a queued buffer is not ready, just as a driver has
// nowhere to put it.
bool ScriptedCamera::FrameReady() const {
    return streaming_ && !frames_.empty() &&
           std::any_of(buffers_.begin(), buffers_.end(), [](const Buffer& b) { return b.queued; });
}

// For the planar formats this is the line length of the first plane. At width 640 with 32 extra
// bytes, NV12 gives 672 and YUYV 1312.
uint32_t ScriptedCamera::Stride() const {
    switch (pixelFormat_) {
    case kFormatNv12:
    case kFormatI420: return width_ + extraStride_;
    case kFormatYuyv: return width_ * 2 + extraStride_;
    case kFormatBgr24: return width_ * 3 + extraStride_;
    default: return 0;  // compressed
    }
}

uint32_t ScriptedCamera::ImageSize() const {
    switch (pixelFormat_) {
    case kFormatNv12:
    // Full-height luma, then chroma with half the lines, rounded up so that an odd height keeps
    // its last one. For 640x480 without padding that is 307200 + 153600 = 460800 bytes.
    case kFormatI420: return Stride() * height_ + Stride() * ((height_ + 1) / 2);
    case kFormatYuyv:
    case kFormatBgr24: return Stride() * height_;
    default: return width_ * height_ * 2;  // room for a compressed picture
    }
}

void ScriptedCamera::ApplyFormat(uint32_t pixelFormat, uint32_t width, uint32_t height) {
    // Like a driver, an unknown format or size becomes the first one the camera lists.
    const bool offered = std::any_of(formats_.begin(), formats_.end(),
                                     [&](const Format& f) { return SameSize(f, pixelFormat, width, height); });
    // Only an exact match of format, width and height counts; the nearest size is not looked for.
    // With no formats listed, the request is taken as it is.
    if (!offered && !formats_.empty()) {
        pixelFormat = formats_.front().pixelFormat;
        width = formats_.front().width;
        height = formats_.front().height;
    }
    pixelFormat_ = pixelFormat;
    width_ = width;
    height_ = height;
}

// Null for an unknown id. The pointer leads into controls_, so it is used only under the lock.
CameraControl* ScriptedCamera::FindControl(uint32_t id) {
    for (CameraControl& control : controls_)
        if (control.id == id) return &control;
    return nullptr;
}

int ScriptedCamera::Ioctl(v4l2::ScriptedDevice& device, unsigned long request, void* argument) {
    std::lock_guard<std::mutex> guard(lock_);
    if (gone_) return Fail(ENODEV);
    switch (request) {
    case VIDIOC_ENUM_FMT: return Formats(argument);
    case VIDIOC_ENUM_FRAMESIZES: return FrameSizes(argument);
    case VIDIOC_ENUM_FRAMEINTERVALS: return FrameIntervals(argument);
    case VIDIOC_G_FMT:
    case VIDIOC_S_FMT: {
        auto* format = static_cast<v4l2_format*>(argument);
        if (format->type != V4L2_BUF_TYPE_VIDEO_CAPTURE) return Fail(EINVAL);
        if (request == VIDIOC_S_FMT) {
            // A new format would change ImageSize, and with it the offsets of buffers in use.
            if (streaming_) return Fail(EBUSY);
            ApplyFormat(format->fmt.pix.pixelformat, format->fmt.pix.width, format->fmt.pix.height);
        }
        // Both requests answer with the format now in force, so a caller of VIDIOC_S_FMT sees what
        // it got in place of what it asked for.
        std::memset(&format->fmt, 0, sizeof format->fmt);
        format->fmt.pix.width = width_;
        format->fmt.pix.height = height_;
        format->fmt.pix.pixelformat = pixelFormat_;
        format->fmt.pix.field = V4L2_FIELD_NONE;
        format->fmt.pix.bytesperline = Stride();
        format->fmt.pix.sizeimage = ImageSize();
        return 0;
    }
    case VIDIOC_G_PARM:
    case VIDIOC_S_PARM: {
        auto* parm = static_cast<v4l2_streamparm*>(argument);
        if (parm->type != V4L2_BUF_TYPE_VIDEO_CAPTURE) return Fail(EINVAL);
        v4l2_fract& wanted = parm->parm.capture.timeperframe;
        if (request == VIDIOC_S_PARM) {
            // The interval of this format and size nearest in rate to the one asked for.
            const double asked = wanted.numerator ? double(wanted.denominator) / wanted.numerator : 0.0;
            // Negative means no candidate yet; real distances are 0 or more.
            double best = -1.0;
            for (const Format& format : formats_) {
                if (!SameSize(format, pixelFormat_, width_, height_)) continue;
                for (const auto& [n, d] : format.intervals) {
                    // Asked for 1/25 second, with 1/30 and 1/15 offered, the distances are 5 and
                    // 10, so 1/30 wins. A listed interval with numerator 0 gets a huge distance
                    // and is taken only when nothing better exists.
                    const double distance = n ? std::abs(double(d) / n - asked) : 1e9;
                    // On a tie the interval listed first stays.
                    if (best < 0 || distance < best) {
                        best = distance;
                        interval_ = {n, d};
                    }
                }
            }
        }
        parm->parm.capture.capability = V4L2_CAP_TIMEPERFRAME;
        // This is a reference into the caller's structure, so the interval in force goes back for
        // both requests.
        wanted = {interval_.first, interval_.second};
        return 0;
    }
    case VIDIOC_REQBUFS:
    case VIDIOC_QUERYBUF:
    case VIDIOC_QBUF:
    case VIDIOC_DQBUF:
    case VIDIOC_STREAMON:
    case VIDIOC_STREAMOFF: return Streaming(device, request, argument);
    case VIDIOC_QUERYCTRL:
    case VIDIOC_QUERYMENU:
    case VIDIOC_G_CTRL:
    case VIDIOC_S_CTRL: return Controls(request, argument);
    // Leaves the request to the calling side; VIDIOC_QUERYCAP is one of these.
    default: return kNotHandled;
    }
}

int ScriptedCamera::Formats(void* argument) {
    auto* entry = static_cast<v4l2_fmtdesc*>(argument);
    // formats_ repeats a pixel format for each of its sizes, but the enumeration names it once, in
    // order of first appearance. NV12 at two sizes followed by MJPEG gives index 0 NV12, index 1
    // MJPEG and EINVAL at index 2, which ends the caller's list.
    std::vector<uint32_t> codes;
    for (const Format& format : formats_)
        if (std::find(codes.begin(), codes.end(), format.pixelFormat) == codes.end()) codes.push_back(format.pixelFormat);
    if (entry->type != V4L2_BUF_TYPE_VIDEO_CAPTURE || entry->index >= codes.size()) return Fail(EINVAL);
    entry->pixelformat = codes[entry->index];
    entry->flags = codes[entry->index] == kFormatMjpeg ? V4L2_FMT_FLAG_COMPRESSED : 0;
    std::snprintf(reinterpret_cast<char*>(entry->description), sizeof entry->description, "%s",
                  FourCcText(entry->pixelformat).c_str());
    return 0;
}

int ScriptedCamera::FrameSizes(void* argument) {
    auto* entry = static_cast<v4l2_frmsizeenum*>(argument);
    std::vector<std::pair<uint32_t, uint32_t>> sizes;
    for (const Format& format : formats_) {
        const std::pair<uint32_t, uint32_t> size{format.width, format.height};
        // Entries that share format and size count as one size.
        if (format.pixelFormat == entry->pixel_format && std::find(sizes.begin(), sizes.end(), size) == sizes.end())
            sizes.push_back(size);
    }
    if (entry->index >= sizes.size()) return Fail(EINVAL);
    entry->type = V4L2_FRMSIZE_TYPE_DISCRETE;
    entry->discrete = {sizes[entry->index].first, sizes[entry->index].second};
    return 0;
}

int ScriptedCamera::FrameIntervals(void* argument) {
    auto* entry = static_cast<v4l2_frmivalenum*>(argument);
    for (const Format& format : formats_) {
        if (!SameSize(format, entry->pixel_format, entry->width, entry->height)) continue;
        // The first entry of this format and size answers alone, and an index past its intervals
        // ends the list.
        if (entry->index >= format.intervals.size()) return Fail(EINVAL);
        entry->type = V4L2_FRMIVAL_TYPE_DISCRETE;
        entry->discrete = {format.intervals[entry->index].first, format.intervals[entry->index].second};
        return 0;
    }
    return Fail(EINVAL);
}

int ScriptedCamera::Streaming(v4l2::ScriptedDevice& device, unsigned long request, void* argument) {
    if (request == VIDIOC_STREAMON || request == VIDIOC_STREAMOFF) {
        // Streaming needs buffers: without them VIDIOC_STREAMON fails with EINVAL and streaming_
        // stays false.
        streaming_ = request == VIDIOC_STREAMON && !buffers_.empty();
        if (request == VIDIOC_STREAMON && !streaming_) return Fail(EINVAL);
        // Stopping takes every buffer out of the queue, as V4L2 does, so they must be queued again
        // before a restarted stream delivers.
        if (!streaming_)
            for (Buffer& buffer : buffers_) buffer.queued = false;
        frameArrived_.notify_all();
        return 0;
    }
    if (request == VIDIOC_REQBUFS) {
        auto* reqbufs = static_cast<v4l2_requestbuffers*>(argument);
        if (reqbufs->memory != V4L2_MEMORY_MMAP || streaming_) return Fail(EINVAL);
        // At most 4 are granted: a request for 10 gets 4, and a request for 0 frees them all. The
        // new buffers start out unqueued.
        buffers_.assign(std::min<uint32_t>(reqbufs->count, 4), Buffer{});
        reqbufs->count = uint32_t(buffers_.size());
        // All buffers share one block, each starting at its index times ImageSize. VIDIOC_QUERYBUF
        // reports the same offset and VIDIOC_DQBUF writes there, so the three must agree.
        device.memory.assign(buffers_.size() * ImageSize(), 0);
        return 0;
    }
    auto* buffer = static_cast<v4l2_buffer*>(argument);
    if (request == VIDIOC_DQBUF) {
        if (!FrameReady()) return Fail(EAGAIN);
        // Takes the queued buffer with the lowest index, not the one queued longest. FrameReady
        // has just made sure there is one.
        const auto queued = std::find_if(buffers_.begin(), buffers_.end(), [](const Buffer& b) { return b.queued; });
        const size_t index = size_t(queued - buffers_.begin());
        const std::vector<uint8_t> frame = std::move(frames_.front());
        frames_.pop_front();
        // A frame longer than the buffer is cut. After a shorter one the rest of the buffer keeps
        // its old bytes, so only bytesused tells where the picture ends.
        const size_t bytes = std::min<size_t>(frame.size(), ImageSize());
        std::copy_n(frame.begin(), bytes, device.memory.begin() + ptrdiff_t(index * ImageSize()));
        queued->queued = false;
        queued->bytesUsed = uint32_t(bytes);
        ++delivered_;
        buffer->index = uint32_t(index);
        buffer->bytesused = uint32_t(bytes);
        buffer->flags = 0;
        return 0;
    }
    // Just VIDIOC_QUERYBUF and VIDIOC_QBUF get this far, and both name a buffer by index.
    if (buffer->index >= buffers_.size()) return Fail(EINVAL);
    if (request == VIDIOC_QUERYBUF) {
        buffer->length = ImageSize();
        buffer->m.offset = buffer->index * ImageSize();
        return 0;
    }
    buffers_[buffer->index].queued = true;  // QBUF
    // A frame may have been waiting for a free buffer, so a waiting Poll must look again.
    frameArrived_.notify_all();
    return 0;
}

int ScriptedCamera::Controls(unsigned long request, void* argument) {
    if (request == VIDIOC_QUERYCTRL) {
        auto* query = static_cast<v4l2_queryctrl*>(argument);
        const bool next = query->id & V4L2_CTRL_FLAG_NEXT_CTRL;
        const uint32_t id = query->id & ~V4L2_CTRL_FLAG_NEXT_CTRL;
        // With the flag, the search finds the smallest id above the given one, whatever the order
        // of controls_. Ids stored as 5, 2, 9 are walked from 0 as 2, 5, 9, then EINVAL ends the
        // walk. Without the flag the id must match exactly.
        const CameraControl* found = nullptr;
        for (const CameraControl& control : controls_)
            if (next ? control.id > id && (!found || control.id < found->id) : control.id == id) found = &control;
        if (!found) return Fail(EINVAL);
        *query = {};
        // The id goes back without the flag, so a caller walking the list sets it again for the
        // next question.
        query->id = found->id;
        std::snprintf(reinterpret_cast<char*>(query->name), sizeof query->name, "%s", found->name.c_str());
        switch (found->kind) {
        case CameraControl::Kind::kInteger: query->type = V4L2_CTRL_TYPE_INTEGER; break;
        case CameraControl::Kind::kBoolean: query->type = V4L2_CTRL_TYPE_BOOLEAN; break;
        case CameraControl::Kind::kMenu: query->type = V4L2_CTRL_TYPE_MENU; break;
        case CameraControl::Kind::kButton: query->type = V4L2_CTRL_TYPE_BUTTON; break;
        }
        query->minimum = found->minimum;
        query->maximum = found->maximum;
        query->step = found->step;
        query->default_value = found->defaultValue;
        return 0;
    }
    if (request == VIDIOC_QUERYMENU) {
        auto* entry = static_cast<v4l2_querymenu*>(argument);
        const CameraControl* control = FindControl(entry->id);
        if (!control) return Fail(EINVAL);
        for (const auto& [value, text] : control->menu) {
            // The index is the item's value, not its position: a menu with the values 0, 1 and 3
            // refuses 2.
            if (uint32_t(value) != entry->index) continue;
            std::snprintf(reinterpret_cast<char*>(entry->name), sizeof entry->name, "%s", text.c_str());
            return 0;
        }
        return Fail(EINVAL);
    }
    auto* value = static_cast<v4l2_control*>(argument);
    CameraControl* control = FindControl(value->id);
    if (!control) return Fail(EINVAL);
    if (request == VIDIOC_G_CTRL) {
        value->value = control->value;
        return 0;
    }
    // A value outside the limits is refused, not clamped, and the control keeps its old value. The
    // step is not checked.
    if (value->value < control->minimum || value->value > control->maximum) return Fail(ERANGE);
    control->value = value->value;
    return 0;
}

int ScriptedCamera::Poll(int wakeFd, int timeoutMs) {
    // A negative timeout counts as 0, so the call looks once and returns; it does not wait without
    // end as poll would.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    std::unique_lock<std::mutex> guard(lock_);
    for (;;) {
        if (gone_) return Fail(ENODEV);
        // A zero timeout makes this a mere look at the descriptor, so lock_ is not held through a
        // wait.
        pollfd wake{wakeFd, POLLIN, 0};
        const int woken = ::poll(&wake, 1, 0) > 0 ? v4l2::kPollWake : 0;
        const int ready = (FrameReady() ? v4l2::kPollDevice : 0) | woken;
        // Readiness is tested along with the deadline, so even a timeout of 0 reports a waiting
        // frame. The wait below gives up lock_ meanwhile, which lets QueueFrame and Ioctl in.
        if (ready || std::chrono::steady_clock::now() >= deadline) return ready;
        // Frames wake the wait at once; the wake descriptor is looked at every few milliseconds.
        frameArrived_.wait_for(guard, std::chrono::milliseconds(2));
    }
}

}  // namespace platform::camera
