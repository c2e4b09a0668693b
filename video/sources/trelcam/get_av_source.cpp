// The module's one export, looked up by its plain name.
#include <new>

#include "video/sources/trelcam/network_camera.h"

extern "C" __attribute__((visibility("default"))) vcapture::IAVSource* getAVSource() {
    return new (std::nothrow) trelcam::NetworkCamera();
}
