/*
 * Finds the capture devices and flattens what each offers into one list of modes. ProbeCameras
 * opens a node, checks its capabilities and passes the descriptor to ReadCameraModes, which nests
 * three enumerations: formats, the sizes of each format, the intervals of each size. One Questions
 * object goes through all three, so its limit covers the walk of a whole device and not each list
 * by itself.
 */
#include "platform/camera/camera_modes.h"

#include <errno.h>
#include <fcntl.h>
#include <linux/videodev2.h>

#include <cstring>

namespace platform::camera {

namespace {

// A driver that never ends a list, or lists more than any camera has, is cut off: no list is
// read past 256 entries, no more than 4096 modes are kept, and the whole walk asks at most 16384
// questions.
constexpr uint32_t kMaxListEntries = 256;
constexpr size_t kMaxModes = 4096;
constexpr size_t kMaxQuestions = 16384;

// The device's answers, counted: once they are spent every question fails.
class Questions {
public:
    Questions(v4l2::IV4l2Io& io, int fd) : io_(io), fd_(fd) {}
    // False means that the driver refused or that the questions are spent. The list readers stop
    // in both cases; ReadCameraModes tells them apart with Spent.
    bool Ask(unsigned long request, void* argument) {
        if (Spent()) return false;
        ++asked_;
        return io_.Ioctl(fd_, request, argument) == 0;
    }
    bool Spent() const { return asked_ == kMaxQuestions; }

private:
    v4l2::IV4l2Io& io_;
    int fd_;
    size_t asked_ = 0;
};

struct Interval {
    uint32_t numerator;
    uint32_t denominator;
};

// The device's intervals for one size; empty when it lists none.
std::vector<Interval> ReadIntervals(Questions& questions, uint32_t pixelFormat, uint32_t width, uint32_t height) {
    std::vector<Interval> intervals;
    for (uint32_t index = 0; index < kMaxListEntries; ++index) {
        v4l2_frmivalenum entry{};
        entry.index = index;
        entry.pixel_format = pixelFormat;
        entry.width = width;
        entry.height = height;
        // A driver ends its list by refusing the index after the last entry, so a failed question
        // is the normal way out.
        if (!questions.Ask(VIDIOC_ENUM_FRAMEINTERVALS, &entry)) break;
        if (entry.type == V4L2_FRMIVAL_TYPE_DISCRETE) {
            intervals.push_back({entry.discrete.numerator, entry.discrete.denominator});
            continue;
        }
        // A range comes as a single entry, so its two ends are taken and the loop stops. The
        // shortest time is the fastest rate: a range from 1/30 to 1/5 second gives modes of 30 and
        // 5 frames per second.
        intervals.push_back({entry.stepwise.min.numerator, entry.stepwise.min.denominator});
        intervals.push_back({entry.stepwise.max.numerator, entry.stepwise.max.denominator});
        break;
    }
    // A zero part is no interval.
    std::erase_if(intervals, [](const Interval& i) { return i.numerator == 0 || i.denominator == 0; });
    // Dropping entries can leave the list empty, and the caller then treats the size as one
    // without intervals.
    return intervals;
}

struct FrameSize {
    uint32_t width;
    uint32_t height;
};

std::vector<FrameSize> ReadSizes(Questions& questions, uint32_t pixelFormat) {
    std::vector<FrameSize> sizes;
    for (uint32_t index = 0; index < kMaxListEntries; ++index) {
        v4l2_frmsizeenum entry{};
        entry.index = index;
        entry.pixel_format = pixelFormat;
        if (!questions.Ask(VIDIOC_ENUM_FRAMESIZES, &entry)) break;
        if (entry.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
            sizes.push_back({entry.discrete.width, entry.discrete.height});
            continue;
        }
        sizes.push_back({entry.stepwise.max_width, entry.stepwise.max_height});
        break;
    }
    return sizes;
}

bool IsVideoCapture(v4l2::IV4l2Io& io, int fd, std::string& card) {
    v4l2_capability caps{};
    if (io.Ioctl(fd, VIDIOC_QUERYCAP, &caps) != 0) return false;
    // With the flag set, device_caps describes this node alone, while capabilities covers the
    // whole physical device. A webcam's metadata node would otherwise pass as a capture node.
    const uint32_t deviceCaps = (caps.capabilities & V4L2_CAP_DEVICE_CAPS) ? caps.device_caps : caps.capabilities;
    card.assign(reinterpret_cast<const char*>(caps.card), strnlen(reinterpret_cast<const char*>(caps.card), sizeof caps.card));
    return deviceCaps & V4L2_CAP_VIDEO_CAPTURE;
}

}  // namespace

int ReadCameraModes(v4l2::IV4l2Io& io, int fd, std::vector<CameraMode>& modes) {
    modes.clear();
    Questions questions(io, fd);
    for (uint32_t index = 0; index < kMaxListEntries && modes.size() < kMaxModes; ++index) {
        v4l2_fmtdesc format{};
        format.index = index;
        format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (!questions.Ask(VIDIOC_ENUM_FMT, &format)) break;
        for (const FrameSize& size : ReadSizes(questions, format.pixelformat)) {
            if (modes.size() >= kMaxModes) break;
            // A single size without intervals fails the whole device, even after other sizes gave
            // modes; those modes stay in the vector beside the error.
            const std::vector<Interval> intervals = ReadIntervals(questions, format.pixelformat, size.width, size.height);
            // Once the questions are spent, what was read stands.
            if (intervals.empty()) return questions.Spent() && !modes.empty() ? 0 : ENODATA;
            for (const Interval& interval : intervals)
                modes.push_back({format.pixelformat, size.width, size.height, interval.numerator, interval.denominator});
            // Another size would only get refused questions and come back without intervals.
            if (questions.Spent()) return 0;
        }
    }
    return modes.empty() ? ENODATA : 0;
}

std::vector<CameraProbe> ProbeCameras(v4l2::IV4l2Io& io) {
    std::vector<CameraProbe> probes;
    for (const std::string& path : io.ListDevices()) {
        CameraProbe probe;
        probe.path = path;
        const int fd = io.Open(path, O_RDWR | O_NONBLOCK);
        if (fd < 0) {
            // Taken at once, before another call can change errno.
            probe.error = errno;
            if (probe.error == ENOENT || probe.error == ENODEV || probe.error == ENXIO) continue;  // gone meanwhile
            // A node that fails otherwise, with EBUSY for example, is reported with its error and
            // no modes, and the walk goes on.
            probes.push_back(std::move(probe));
            if (probes.back().error == EACCES) break;
            continue;
        }
        // A capture node is listed even when its modes could not be read, with the error in the
        // probe. Other nodes leave no probe, but their descriptor is closed below all the same.
        if (IsVideoCapture(io, fd, probe.name)) {
            probe.error = ReadCameraModes(io, fd, probe.modes);
            probes.push_back(std::move(probe));
        }
        io.Close(fd);
    }
    return probes;
}

}  // namespace platform::camera
