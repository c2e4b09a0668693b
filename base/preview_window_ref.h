#pragma once
// The record of the preview-window actions (attach and detach): which scene is drawn into
// which window of the user interface. An empty scene id names the active scene.
#include <cstdint>
#include <string>

struct PreviewWindowRef {
    std::string sceneId;  // the scene's UUID text
    uint64_t window = 0;  // the user interface's window handle; 0 names none
};
