#pragma once
// Where a scene's thumbnail lives: "<user data folder>/thumbnails/scenes/<scene id>.png". Only a
// UUID-shaped id names a file, so an id read from a project file can never point a write or a
// deletion elsewhere.
#include <string>

namespace kestrava {

// Empty for an id that is not 36 hexadecimal digits and hyphens in the UUID form, or while there
// is no user data folder. The folder is neither created nor looked at.
std::string SceneThumbnailPath(const std::string& sceneId);

}  // namespace kestrava
