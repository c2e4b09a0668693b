/*
 * Keeps one scene's state in memory and answers a core's commands from it. The constructor
 * registers handlers that take the one mutex, read or change the shared vectors and maps, and pass
 * results back in the caller's record or the return value. Tests set up and inspect the same state
 * through the setters and the copying getters, under the same mutex. Layers are looked up by id
 * and kind together, except for up and down moves, which go by id alone.
 */
#include "tests/tools/fake_scene.h"

#include <algorithm>

#include "base/protocol/codes.h"

namespace kvtest {

using namespace kestrava;

// The source number is the position plus 100, so position 2 gives 102 and stays apart from small
// track numbers.
SourceDesc SceneLayer(const std::string& id, int position, int32_t kind) {
    SourceDesc layer;
    layer.id = id;
    layer.name = "Layer " + id;
    layer.zOrder = position;
    layer.sourceNumber = 100 + position;
    layer.kind = kind;
    layer.width = 100;
    layer.height = 100;
    return layer;
}

// Starts from SceneLayer's record, then overwrites the source number, because the track commands
// look tracks up by it: track 2 must carry 2, not 102.
SourceDesc SceneAudio(const std::string& id, int track, int32_t kind) {
    SourceDesc source = SceneLayer(id, track, kind);
    source.sourceNumber = track;
    return source;
}

EffectParamDesc LayerEffect(const std::string& name, bool enabled) {
    EffectParamDesc effect;
    effect.name = name;
    effect.enabled = enabled ? 1 : 0;
    return effect;
}

// The handlers capture this scene's address, so it has to exist for as long as the core may run
// them.
FakeScene::FakeScene(FakeCore& core) {
    using Sources = std::vector<SourceDesc>;
    // Wraps an answer so that it runs with the mutex held. The mutex is not recursive, so an
    // answer must work on the members directly; calling Video() or another locking method from
    // inside one would deadlock.
    const auto locked = [this](auto answer) {
        return [this, answer](auto& record) -> int64_t {
            std::lock_guard<std::mutex> guard(lock_);
            return answer(record);
        };
    };
    core.OnCommand<Sources>(CMD_LIST_SCENE_SOURCES, locked([this](Sources& list) {
                                list = video_;
                                return 1;
                            }));
    core.OnCommand<Sources>(CMD_LIST_SCENE_AUDIO, locked([this](Sources& list) {
                                list = audio_;
                                return 1;
                            }));
    core.OnCommand<SizeI>(CMD_GET_CANVAS_SIZE, locked([this](SizeI& size) {
                              size = canvas_;
                              return 1;
                          }));
    // A layer that is not in the scene leaves the record as the caller filled it, and the answer
    // is still 1. The other layer getters and setters below do the same, so their return value
    // does not tell whether a layer was found.
    core.OnCommand<SourceDesc>(CMD_GET_LAYER_VISIBLE, locked([this](SourceDesc& r) {
                                   if (SourceDesc* layer = FindVideo(r)) r.visible = layer->visible;
                                   return 1;
                               }));
    core.OnCommand<SourceDesc>(CMD_SET_LAYER_VISIBLE, locked([this](SourceDesc& r) {
                                   if (SourceDesc* layer = FindVideo(r)) layer->visible = r.visible;
                                   return 1;
                               }));
    core.OnCommand<SourceDesc>(CMD_SET_LAYER_GEOMETRY, locked([this](SourceDesc& r) {
                                   if (SourceDesc* layer = FindVideo(r)) {
                                       layer->x = r.x, layer->y = r.y, layer->width = r.width;
                                       layer->height = r.height, layer->corners = r.corners;
                                   }
                                   return 1;
                               }));
    core.OnCommand<SourceDesc>(CMD_FIT_LAYER_TO_CANVAS, locked([this](SourceDesc& r) {
                                   if (SourceDesc* layer = FindVideo(r)) {
                                       // Position and size change in the layer and in the record
                                       // alike, so the caller has the new rectangle without
                                       // another command. Proportions are not kept: on the default
                                       // canvas a 100 x 100 layer becomes 1920 x 1080.
                                       layer->x = layer->y = 0;
                                       layer->width = canvas_.width, layer->height = canvas_.height;
                                       r.x = r.y = 0, r.width = canvas_.width, r.height = canvas_.height;
                                   }
                                   return 1;
                               }));
    // A video file takes its sound source with it.
    core.OnCommand<SourceDesc>(CMD_REMOVE_SOURCE, locked([this](SourceDesc& r) {
                                   std::erase_if(video_, [&](const SourceDesc& l) { return l.id == r.id && l.kind == r.kind; });
                                   // For a media file the id alone decides, so its sound goes even
                                   // when listed under another kind. For other kinds both must
                                   // match, and a sound that merely shares the id stays.
                                   std::erase_if(audio_, [&](const SourceDesc& a) {
                                       return a.id == r.id && (a.kind == r.kind || r.kind == kSourceMediaFile);
                                   });
                                   // Closes the gap in the positions: after the middle one of 0,
                                   // 1, 2 is removed, the last layer gets 1.
                                   Renumber();
                                   return 1;
                               }));
    // Builds a handler that swaps a layer with its neighbour: with a, b, c, a step of -1 on b
    // gives b, a, c. A step of 1 on the last layer lands on end(), and nothing is swapped.
    const auto move = [this, locked](int step) {
        return locked([this, step](SourceDesc& r) {
            const auto it = std::find_if(video_.begin(), video_.end(), [&](const SourceDesc& l) { return l.id == r.id; });
            if (it == video_.end()) return 1;
            const auto to = it + step;
            if (to >= video_.begin() && to < video_.end()) std::iter_swap(it, to);
            Renumber();
            return 1;
        });
    };
    core.OnCommand<SourceDesc>(CMD_LAYER_UP, move(-1));
    core.OnCommand<SourceDesc>(CMD_LAYER_DOWN, move(1));
    core.OnCommand<SourceDesc>(CMD_GET_MEDIA_POSITION, locked([this](SourceDesc& r) {
                                   if (SourceDesc* layer = FindVideo(r))
                                       r.mediaDuration = layer->mediaDuration, r.mediaPosition = layer->mediaPosition;
                                   return 1;
                               }));
    core.OnCommand<SourceDesc>(CMD_GET_PLAYBACK_FLAGS, locked([this](SourceDesc& r) {
                                   if (SourceDesc* layer = FindVideo(r)) r.flags = layer->flags;
                                   return 1;
                               }));
    core.OnCommand<SourceDesc>(CMD_GET_TEXT_SOURCE, locked([this](SourceDesc& r) {
                                   if (SourceDesc* layer = FindVideo(r)) r.text = layer->text, r.format = layer->format;
                                   return 1;
                               }));
    core.OnCommand<SourceDesc>(CMD_SET_MEDIA_POSITION, locked([this](SourceDesc& r) {
                                   if (SourceDesc* layer = FindVideo(r)) layer->mediaPosition = r.mediaPosition;
                                   return 1;
                               }));
    core.OnCommand<SourceDesc>(CMD_SET_PLAYBACK_FLAGS, locked([this](SourceDesc& r) {
                                   if (SourceDesc* layer = FindVideo(r)) layer->flags = r.flags;
                                   return 1;
                               }));
    core.OnCommand<SourceDesc>(CMD_SET_TEXT_SOURCE, locked([this](SourceDesc& r) {
                                   if (SourceDesc* layer = FindVideo(r)) layer->text = r.text, layer->format = r.format;
                                   return 1;
                               }));
    core.OnCommand<SourceDesc>(CMD_SET_SOURCE_NAME, locked([this](SourceDesc& r) {
                                   if (SourceDesc* layer = FindVideo(r)) layer->name = r.name;
                                   return 1;
                               }));
    core.OnCommand<SourceDesc>(CMD_FIND_SOURCE, locked([this](SourceDesc& r) {
                                   // An id held by another scene is found whatever its kind; in
                                   // this scene id and kind must both match.
                                   if (otherScenes_.count(r.id)) return 1;
                                   return FindVideo(r) ? 1 : 0;
                               }));
    core.OnCommand<SourceDesc>(CMD_IS_TRACK_MUTED, locked([this](SourceDesc& r) {
                                   // A volume of exactly 0 is the mark of a muted track. Indexing
                                   // creates a missing track at volume 1, so an unknown one reads
                                   // as not muted.
                                   return tracks_[r.sourceNumber].volume == 0.0f ? 1 : 0;
                               }));
    core.OnCommand<SourceDesc>(CMD_SET_TRACK_MUTE, locked([this](SourceDesc& r) {
                                   Track& track = tracks_[r.sourceNumber];
                                   if (r.flags & kSourceFlagMuted) {
                                       // Guards against muting twice: a track at 0.6 keeps 0.6,
                                       // and the second mute must not replace that with 0.
                                       if (track.volume != 0.0f) track.kept = track.volume;
                                       track.volume = 0.0f;
                                   } else if (track.volume == 0.0f) {
                                       // Reached only when the track is muted, so unmuting an
                                       // audible one changes nothing. A kept 0.6 comes back as
                                       // 0.6; with nothing kept the track returns at 1.
                                       track.volume = track.kept >= 0.0f ? track.kept : 1.0f;
                                       track.kept = -1.0f;
                                   }
                                   return 1;
                               }));
    core.OnCommand<SourceDesc>(CMD_GET_TRACK_VOLUME, locked([this](SourceDesc& r) {
                                   const Track& track = tracks_[r.sourceNumber];
                                   // A muted track reports the volume it will return to, so one
                                   // muted at 0.6 still answers 0.6 here.
                                   r.volume = track.volume == 0.0f && track.kept >= 0.0f ? track.kept : track.volume;
                                   return 1;
                               }));
    core.OnCommand<SourceDesc>(CMD_SET_TRACK_VOLUME, locked([this](SourceDesc& r) {
                                   // A request for 0 is stored as 0.001, because a stored 0 would
                                   // read as muted. Setting a volume therefore also unmutes a
                                   // muted track.
                                   tracks_[r.sourceNumber].volume = r.volume == 0.0f ? 0.001f : r.volume;
                                   return 1;
                               }));
    core.OnCommand<LayerEffectRequest>(CMD_LIST_LAYER_EFFECTS, locked([this](LayerEffectRequest& r) {
                                           // The caller's list is replaced as a whole; a layer
                                           // without effects gives an empty one.
                                           if (r.source && r.list) *r.list = effects_[r.source->id];
                                           return 1;
                                       }));
    core.OnCommand<LayerEffectRequest>(CMD_APPLY_LAYER_EFFECT, locked([this](LayerEffectRequest& r) {
                                           if (!r.source || !r.effect) return 1;
                                           // Replaces the layer's effect of the same name,
                                           // settings included. A name the layer does not have
                                           // adds nothing.
                                           for (EffectParamDesc& effect : effects_[r.source->id])
                                               if (effect.name == r.effect->name) effect = *r.effect;
                                           return 1;
                                       }));
    // Recorded only.
    for (uint32_t code : {CMD_REOPEN_WEBCAM, CMD_SCROLL_SOURCE, CMD_PAN_SOURCE, CMD_SHOW_WEBCAM_PROPERTIES})
        core.OnCommand<SourceDesc>(code);
}

// The caller must hold the mutex and use the pointer only while holding it: it points into video_,
// where a removal or a new list would invalidate it.
SourceDesc* FakeScene::FindVideo(const SourceDesc& record) {
    for (SourceDesc& layer : video_)
        if (layer.id == record.id && layer.kind == record.kind) return &layer;
    return nullptr;
}

// Makes each zOrder equal to its index again, with the mutex held by the caller. Source numbers
// stay, so audio sources keep their tracks.
void FakeScene::Renumber() {
    for (size_t i = 0; i < video_.size(); ++i) video_[i].zOrder = static_cast<int32_t>(i);
    for (size_t i = 0; i < audio_.size(); ++i) audio_[i].zOrder = static_cast<int32_t>(i);
}

// The zOrder values are stored as given; only a later move or removal rewrites them to match the
// order of the list.
void FakeScene::SetVideo(std::vector<SourceDesc> layers) {
    std::lock_guard<std::mutex> guard(lock_);
    video_ = std::move(layers);
}

void FakeScene::SetAudio(std::vector<SourceDesc> sources) {
    std::lock_guard<std::mutex> guard(lock_);
    audio_ = std::move(sources);
}

// Returns a copy, so a test can examine it while other threads go on sending commands.
std::vector<SourceDesc> FakeScene::Video() const {
    std::lock_guard<std::mutex> guard(lock_);
    return video_;
}

std::vector<SourceDesc> FakeScene::Audio() const {
    std::lock_guard<std::mutex> guard(lock_);
    return audio_;
}

void FakeScene::SetCanvas(SizeI canvas) {
    std::lock_guard<std::mutex> guard(lock_);
    canvas_ = canvas;
}

void FakeScene::SetEffects(const std::string& layerId, std::vector<EffectParamDesc> effects) {
    std::lock_guard<std::mutex> guard(lock_);
    effects_[layerId] = std::move(effects);
}

std::vector<EffectParamDesc> FakeScene::Effects(const std::string& layerId) const {
    std::lock_guard<std::mutex> guard(lock_);
    const auto it = effects_.find(layerId);
    // Looks up with find, since indexing would insert an entry and cannot be used in a const
    // method.
    return it == effects_.end() ? std::vector<EffectParamDesc>{} : it->second;
}

void FakeScene::SetTrack(int32_t trackId, Track track) {
    std::lock_guard<std::mutex> guard(lock_);
    tracks_[trackId] = track;
}

FakeScene::Track FakeScene::TrackOf(int32_t trackId) const {
    std::lock_guard<std::mutex> guard(lock_);
    const auto it = tracks_.find(trackId);
    // An unknown track reads as volume 1 with nothing kept, the same values a track command would
    // create it with.
    return it == tracks_.end() ? Track{} : it->second;
}

void FakeScene::SetInOtherScenes(std::set<std::string> ids) {
    std::lock_guard<std::mutex> guard(lock_);
    otherScenes_ = std::move(ids);
}

}  // namespace kvtest
