#pragma once
// The frame callback the application hands to image-source plug-ins (through their
// setDataCallback, with the application object as the user pointer). Plug-ins call it from
// threads of their own for every picture; it passes the picture to the plug-in source of that id
// in the scene shown. Pictures that arrive while the program quits, with a null id or pixels, a
// zero side, an unknown format, or for a source of another scene change nothing; a side over
// kestrava::plugin::kMaxPictureSide is refused with a log line.
#include <cstdint>

namespace kestrava {

// Answers 0 after an error, else 1.
int32_t ImagePluginCallback(const char16_t* sourceId, int32_t format, const void* pixels, uint64_t width,
                            uint64_t height, void* user);

}  // namespace kestrava
