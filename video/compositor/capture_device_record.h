#pragma once
// A video context's cache of the webcams it enumerated: one record per device, by the device's
// position in the enumeration, walked in that order.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vcapture {

struct CaptureDeviceRecord {
    struct Format {
        int32_t width = 0;
        int32_t height = 0;
        float frameRate = 0.0f;
    };
    int32_t index = 0;
    std::string link;  // the device path the webcam source opens
    std::string name;
    std::vector<Format> formats;  // in the device's order, duplicates kept
};

using CaptureDeviceMap = std::map<int32_t, CaptureDeviceRecord>;

}  // namespace vcapture
