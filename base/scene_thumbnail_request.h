#pragma once
// The record of the scene-thumbnail commands: which scene's thumbnail to write (or where it is
// kept), at which size, and the window told when a new file is ready.
#include <cstdint>
#include <string>

struct SceneThumbnailRequest {
    std::string sceneId;  // the scene's UUID text
    std::string path;     // filled by the core: the thumbnail file's path
    int32_t width = 0;
    int32_t height = 0;
    uint64_t window = 0;  // the user interface's window that receives WM_THUMBNAIL_READY; 0 none
};
