#pragma once
// The record of the command that lists the video sources of a scene named by its id.
#include <string>
#include <vector>

#include "base/source_desc.h"

struct SceneSourcesQuery {
    std::string sceneId;              // the scene's UUID text
    std::vector<SourceDesc> sources;  // filled by the core; emptied for an unknown id
};
