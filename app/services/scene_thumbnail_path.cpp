/*
 * Builds the path of a scene's thumbnail, checking the id first so that no separator or dot from
 * it gets in.
 */
#include "app/services/scene_thumbnail_path.h"

#include "base/app_folders.h"
#include "platform/sys/uuid.h"

namespace kestrava {

std::string SceneThumbnailPath(const std::string& sceneId) {
    if (!platform::sys::IsUuidText(sceneId)) return {};
    const std::string folder = GetUserDataFolder();
    if (folder.empty()) return {};
    return folder + "/thumbnails/scenes/" + sceneId + ".png";
}

}  // namespace kestrava
