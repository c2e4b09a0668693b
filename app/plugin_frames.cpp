/*
 * Takes one picture from a plug-in and pushes it to the scene shown; exceptions become a log line
 * and the answer 0, so that none crosses into the plug-in's code.
 */
#include "app/plugin_frames.h"

#include "app/app.h"
#include "base/kv_except.h"
#include "base/logfile.h"
#include "video/sources/external_video_source.h"
#include "video/sources/plugins/plugin_picture.h"

namespace kestrava {

int32_t ImagePluginCallback(const char16_t* sourceId, int32_t format, const void* pixels, uint64_t width,
                            uint64_t height, void* user) {
    try {
        plugin::PluginPicture picture;
        // Read before the application is checked, so an exception from reading is logged even
        // while quitting.
        const bool carriesPicture = plugin::ReadPluginPicture(sourceId, format, pixels, width, height, picture);
        auto* app = static_cast<CApp*>(user);
        // An ignored picture is no error: the plug-in still gets 1.
        if (!app || app->IsQuitting() || !carriesPicture) return 1;
        vcapture::PushToSceneShown(picture.sourceId, picture.pixels, picture.width, picture.height, picture.kind);
        return 1;
    } catch (const CKVExcept& e) {
        g_logfile.PrintW("Plugin callback: %s", e.Message());
    } catch (...) {
        g_logfile.PrintW("Plugin callback: unknown error");
    }
    return 0;
}

}  // namespace kestrava
