/*
 * Checks the raw arguments of one frame call and packs them into a PluginPicture, translating the
 * plug-in's pixel format into the picture kind of the external source.
 */
#include "video/sources/plugins/plugin_picture.h"

#include <kestrava/plugin.h>

#include "base/kv_except.h"
#include "video/sources/external_video_source.h"
#include "video/sources/plugins/plugin_module.h"

namespace kestrava::plugin {

static_assert(kMaxPictureSide <= UINT32_MAX, "sides reach the source as 32-bit values");

bool ReadPluginPicture(const char16_t* sourceId, int32_t format, const void* pixels, uint64_t width, uint64_t height,
                       PluginPicture& picture) {
    // Larger pictures could not be held, and width x height x 4 could overflow on the way.
    if (width > kMaxPictureSide || height > kMaxPictureSide)
        throw CKVExcept("width or height out of allowed range in ImagePluginCallback()");
    // Comes after the size check, so a call with an oversized side raises even when its id or
    // pixels are null.
    if (!sourceId || !pixels || width == 0 || height == 0) return false;
    if (format == kFormatBgr24)
        picture.kind = vcapture::kExternalBgr24;
    else if (format == kFormatBgra32)
        picture.kind = vcapture::kExternalBgra32;
    else
        return false;
    picture.sourceId = ReadPluginText(sourceId);
    // Borrowed, unlike the id, which becomes a string of its own: the picture is usable only while
    // the plug-in's buffer lives.
    picture.pixels = static_cast<const uint8_t*>(pixels);
    picture.width = uint32_t(width);
    picture.height = uint32_t(height);
    return true;
}

}  // namespace kestrava::plugin
