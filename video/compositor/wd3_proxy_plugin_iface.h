#pragma once
// A thin wrapper over the virtual camera's property set for its two small questions: the
// control value (property 4) and the mask of formats readers have opened (property 23). Each
// call returns a result code: 0 on success, 0x80004005 when the camera refused.
#include <cstdint>

#include "platform/vcam/virtual_camera.h"

namespace driver {

class CWd3ProxyPluginIFace final {
public:
    // The camera is not owned: the driver lookup holds it for as long as the wrapper lives.
    explicit CWd3ProxyPluginIFace(platform::vcam::IVirtualCamera& propertySet) : propertySet_(propertySet) {}

    uint32_t SetControlValue(uint32_t value);
    uint32_t GetControlValue(uint32_t* value);
    // Leaves the mask as it was when the camera refuses.
    uint32_t GetOpenedFormats(uint32_t* mask);

    platform::vcam::IVirtualCamera& PropertySet() const { return propertySet_; }

private:
    platform::vcam::IVirtualCamera& propertySet_;
};

}  // namespace driver
