/*
 * Finds the cameras that can be used and keeps them in one process-wide list. GetVideoCapsMMF
 * probes the devices into a map of records, and RefreshWebcams turns that map into CWebCam objects
 * with their capabilities. The caller's map serves as the cache: while it holds entries no probing
 * takes place, so it has to be emptied to look again.
 */
#include "video/sources/webcam_list.h"

#include <errno.h>

#include "base/kv_except.h"
#include "base/logfile.h"
#include "platform/camera/camera_io.h"
#include "platform/camera/camera_modes.h"
#include "platform/sys/result_code.h"
#include "platform/ui/message_box.h"
#include "video/sources/webcam_picture.h"

namespace vcapture {

namespace {

constexpr char kAccessDeniedText[] =
    "You need to allow camera and microhpne access in system settings to use webcams and micriphones in Kestrava.";

}  // namespace

bool CCapability::isEqual(const CCapability& other) const {
    return int32_t(other.frameRate_) == 0 && size_.width == other.size_.width && size_.height == other.size_.height;
}

void CCapability::assign(const CCapability& other) {
    frameRate_ = other.frameRate_;
    size_ = other.size_;
}

// Width is in the low 32 bits and height in the high 32: 0x000002D000000500 gives 0x500 = 1280 by
// 0x2D0 = 720.
void CCapability::setSize(uint64_t packed) {
    size_.width = int32_t(uint32_t(packed & 0xFFFFFFFFu));
    size_.height = int32_t(uint32_t(packed >> 32));
}

void CCapabilities::copyFrom(const CCapabilities& other) {
    clear();
    for (int32_t i = 0; i < other.size(); ++i) {
        auto* copy = new CCapability;
        copy->assign(*other.at(i));
        add(copy);
    }
}

// The id alone decides. RefreshWebcams makes it from the probe index, so two cameras of the same
// name still differ.
bool CWebCam::isEqual(const IWebcam& other) const { return id_ == other.getId(); }

void CWebCam::assign(const IWebcam& other) {
    // copyFrom clears its own list before it reads the other, so assigning an object to itself
    // would lose the capabilities without this check.
    if (this == &other) return;
    name_ = other.getName();
    id_ = other.getId();
    capabilities_.copyFrom(*other.getCapabilities());
}

IWebcams& GetWebcams() {
    static IWebcams* webcams = new IWebcams;  // lives until the process ends
    return *webcams;
}

void GetVideoCapsMMF(CaptureDeviceMap& devices) {
    devices.clear();
    const std::vector<platform::camera::CameraProbe> probes = platform::camera::ProbeCameras(*platform::camera::CameraIo());
    for (size_t i = 0; i < probes.size(); ++i) {
        const platform::camera::CameraProbe& probe = probes[i];
        // One denied camera ends the whole enumeration. Records already stored stay in the map,
        // and the caller carries on with them.
        if (probe.error == EACCES) {
            g_logfile.PrintA("Camera access denied at system level");
            platform::ui::MessageBox(platform::ui::kNoWindow, kAccessDeniedText, "Kestrava", platform::ui::MB_ICONWARNING);
            return;
        }
        CaptureDeviceRecord record;
        // The index counts skipped cameras too: if the second of three is left out, the keys are 0
        // and 2.
        record.index = int32_t(i);
        record.link = probe.path;
        record.name = probe.name;
        // Only modes the webcam source can show are offered; a camera without one is left out
        // as one whose formats cannot be read.
        for (const platform::camera::CameraMode& mode : probe.modes)
            if (WebcamPicture::Converts(mode.pixelFormat))
                record.formats.push_back({int32_t(mode.width), int32_t(mode.height), mode.FrameRate()});
        // The probe's own error comes first. A camera that was read without error but has no
        // convertible mode gets ENODATA, and is logged and skipped like a failed one.
        const int error = probe.error != 0 ? probe.error : record.formats.empty() ? ENODATA : 0;
        if (error != 0) {
            g_logfile.PrintA("Camera GetVideoCapsMMF error 0x%X", platform::sys::ResultFromErrno(error));
            continue;
        }
        devices.emplace(record.index, std::move(record));
    }
}

IWebcams* RefreshWebcams(CaptureDeviceMap& cache) {
    IWebcams& webcams = GetWebcams();
    const bool enumerate = cache.empty();
    if (enumerate) {
        g_logfile.PrintA("Looking for available video capture devices");
        try {
            // Filled apart from the cache, so an exception midway leaves the cache empty and the
            // next call probes again. The same happens when no camera is found.
            CaptureDeviceMap found;
            GetVideoCapsMMF(found);
            cache = std::move(found);
        } catch (const CKVExcept& e) {
            g_logfile.PrintA("Exception thrown while enumerating video capture devices: \"%s\"", e.Message());
        } catch (...) {
            g_logfile.PrintA("Unknown exception thrown while enumerating video capture devices");
        }
        g_logfile.PrintA("Found %u video capture devices", unsigned(cache.size()));
    }
    // Only the counts are compared. With two webcams listed and two records cached the objects are
    // kept; with an empty cache, as after a failed enumeration, the list is cleared and nothing is
    // added.
    if (size_t(webcams.size()) != cache.size()) {
        if (enumerate) g_logfile.PrintA("Updating list of available video capture devices");
        webcams.clear();
        for (const auto& [index, record] : cache) {
            // The map key becomes the id as decimal text, "0" for the first probe.
            auto* webcam = new CWebCam(record.name, std::to_string(index), record.link);
            for (const CaptureDeviceRecord::Format& format : record.formats)
                webcam->getCapabilities()->add(new CCapability(format.width, format.height, format.frameRate));
            webcams.add(webcam);
        }
    } else if (enumerate) {
        g_logfile.PrintA("The number of video capture devices hasn't changed since last check.");
    }
    return &webcams;
}

}  // namespace vcapture
