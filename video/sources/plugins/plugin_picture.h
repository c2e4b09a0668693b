#pragma once
// What the host makes of the arguments of one frame-callback call: which source, which picture
// kind of the plug-in source, and the sides, read with the checks a plug-in's numbers need.
#include <cstdint>
#include <string>

namespace kestrava::plugin {

struct PluginPicture {
    std::string sourceId;
    const uint8_t* pixels = nullptr;
    uint32_t width = 0;
    uint32_t height = 0;
    int32_t kind = 0;  // vcapture::ExternalFrameKind
};

// Raises CKVExcept "width or height out of allowed range in ImagePluginCallback()" for a side
// over kMaxPictureSide. False for a call that carries no picture: a null id or pixels, a zero
// side, or a format other than BGR24 and BGRA32. The pixels are not read.
bool ReadPluginPicture(const char16_t* sourceId, int32_t format, const void* pixels, uint64_t width, uint64_t height,
                       PluginPicture& picture);

}  // namespace kestrava::plugin
