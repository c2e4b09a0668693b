#pragma once
// The record of the source-preview requests (start and stop): which window shows the preview
// and which source it shows. A webcam's id text is its device path and its path text its
// description.
#include <cstdint>
#include <string>

struct SourcePreviewDesc {
    uint64_t window = 0;  // the user interface's window handle; 0 names none
    std::string idText;
    std::string pathText;
    int32_t kind = 0;  // a SourceDesc kind; 1 webcam
};
