#pragma once
// The active scene of a fake core for UI tests: its video layers, audio sources, the layers'
// effects and the mixer tracks, answering the list, layer, text, playback, track and layer-effect
// commands the way the core does, so that what one command changes the next one reads back.
// Other scenes are a set of source ids (CMD_FIND_SOURCE). Any thread.
//
//   kvtest::FakeScene scene(core);
//   scene.SetVideo({kvtest::SceneLayer("a", 0, kSourceImages)});
//   ... rebuild the list, click the row's visibility button ...
//   EXPECT_FALSE(scene.Video()[0].visible);
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "base/effect_param_desc.h"
#include "base/fit_inside.h"
#include "base/source_desc.h"
#include "tests/tools/fake_core.h"

namespace kvtest {

// A layer at the position with an id, a name "Layer <id>", the kind and a 100 x 100 rectangle.
SourceDesc SceneLayer(const std::string& id, int position, int32_t kind);
// An audio source; its position and track id are `track`.
SourceDesc SceneAudio(const std::string& id, int track, int32_t kind);
EffectParamDesc LayerEffect(const std::string& name, bool enabled);

class FakeScene {
public:
    // A mixer track: its volume, and the volume kept while it is muted (volume 0).
    struct Track {
        float volume = 1.0f;
        float kept = -1.0f;  // none
    };

    // Scripts the scene's commands on the core.
    explicit FakeScene(FakeCore& core);
    FakeScene(const FakeScene&) = delete;
    FakeScene& operator=(const FakeScene&) = delete;

    void SetVideo(std::vector<SourceDesc> layers);
    void SetAudio(std::vector<SourceDesc> sources);
    std::vector<SourceDesc> Video() const;
    std::vector<SourceDesc> Audio() const;
    void SetCanvas(SizeI canvas);
    void SetEffects(const std::string& layerId, std::vector<EffectParamDesc> effects);
    std::vector<EffectParamDesc> Effects(const std::string& layerId) const;
    void SetTrack(int32_t trackId, Track track);
    Track TrackOf(int32_t trackId) const;
    // Ids of sources that another scene holds too.
    void SetInOtherScenes(std::set<std::string> ids);

private:
    SourceDesc* FindVideo(const SourceDesc& record);
    void Renumber();

    mutable std::mutex lock_;
    std::vector<SourceDesc> video_;  // by position
    std::vector<SourceDesc> audio_;
    SizeI canvas_{1920, 1080};
    std::map<std::string, std::vector<EffectParamDesc>> effects_;
    std::map<int32_t, Track> tracks_;
    std::set<std::string> otherScenes_;
};

}  // namespace kvtest
