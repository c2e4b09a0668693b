#pragma once
// The virtual-camera output: carries each composed frame to the virtual camera, in every one of
// the camera's 18 sizes that a reader has opened. Per open size, a frame of that size is
// copied, any other is scaled (nearest neighbour) into a black frame keeping its aspect; the
// result is turned bottom-up and written as that size's property. The application core makes
// one on the canvas thread, binds it with Init, sends every frame from the canvas thread and
// destroys it at the end of the run.
//
//   CVirtualDriverInterface output;
//   if (!output.Init()) { output.Destroy(); /* no camera this run */ }
//   output.SendFrame({pixels, width, height, stride, 3});
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/vcam/virtual_camera.h"
#include "platform/vcam/virtual_camera_formats.h"
#include "video/compositor/format_buffer.h"
#include "video/compositor/wd3_proxy_plugin_iface.h"

namespace vcapture {

using platform::vcam::VirtualCameraFormats;

// The process-wide camera lookup: the camera named "Kestrava Video Driver", found through the
// process's virtual camera driver and kept until Destroy releases it; null when there is none
// (the next call looks again).
platform::vcam::IVirtualCamera* FindVirtualCameraDriver();

class CVirtualDriverInterface {
public:
    // Builds one buffer per format; no driver contact.
    CVirtualDriverInterface();
    ~CVirtualDriverInterface();  // Destroy, unless done already
    CVirtualDriverInterface(const CVirtualDriverInterface&) = delete;
    CVirtualDriverInterface& operator=(const CVirtualDriverInterface&) = delete;

    // Binds the camera; true while bound. Calling it again after success does nothing more.
    bool Init();
    // Sends one frame (3 or 4 bytes per pixel, top row first) to every open format. A frame
    // without pixels or without area sends nothing; the caller's pixels are only read. When the
    // camera's device has vanished, that is logged once, until the camera has found it again.
    void SendFrame(const FrameImage& frame);
    // Releases the camera lookup and the buffers; later calls send nothing.
    void Destroy();
    // The camera's mask of opened formats; 0 while unbound or when the camera does not answer.
    // Asked without the lock: the canvas thread asks while it alone uses the output.
    uint32_t OpenedFormats() const;

private:
    void SendToFormat(const FrameImage& frame, FormatBuffer& buffer);
    void NoteDeviceLoss();

    std::unique_ptr<driver::CWd3ProxyPluginIFace> wrapper_;  // null until Init succeeds
    std::vector<std::unique_ptr<FormatBuffer>> buffers_;    // one per format, in table order
    mutable std::recursive_mutex lock_;                      // guards the whole object
    bool destroyed_ = false;
    bool deviceLossLogged_ = false;
};

}  // namespace vcapture
