#pragma once
// One webcam choice of the add-webcam action.
#include <cstdint>
#include <string>
#include <vector>

struct WebcamInfo {
    struct Capability {
        int32_t width = 0;
        int32_t height = 0;
        float frameRate = 0.0f;
    };

    std::string name;        // "[no name]" when the device gives none
    std::string deviceId;    // the device's position in the webcam list as decimal text
    std::string devicePath;  // the device node the source opens
    int32_t deferred = 0;    // 0 starts the source at once; 1 leaves it to the scene's activation
    int32_t width = 1280;
    int32_t height = 720;
    float frameRate = 30.0f;
    std::vector<Capability> capabilities;
};
