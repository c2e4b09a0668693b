#pragma once
// What the project file holds of a scene's video, as plain records. The video side fills them
// from its live canvas, post-effects and sources for a save and takes the canvas settings back
// at a load, so the project never reaches the compositor itself.
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "base/params.h"
#include "base/source_desc.h"

namespace kestrava {

// One property of an effect of a canvas or a layer.
struct EffectPropertyRecord {
    enum Type : int32_t { kInteger = 0, kFloat = 1, kText = 2, kUnsigned = 3, kItemList = 4 };
    // The value of a "<name>_position" parameter that stands for no position.
    static constexpr int32_t kNoPosition = std::numeric_limits<int32_t>::min();

    std::string name;
    int32_t type = kInteger;
    int32_t value = 0;         // integer, the bits of a float, or unsigned
    int32_t defaultValue = 0;  // same encoding as value
    std::string text;
    // The effect's "<name>_position" parameter: kNoPosition when it has none. A load that sets
    // it also sets positionRead.
    int32_t position = kNoPosition;
    bool positionRead = false;
};

struct EffectRecord {
    std::string name;
    bool enabled = false;  // whether the effect counts as enabled
    std::vector<EffectPropertyRecord> properties;
    // Set by a load that found the effect in the file; only such records go back to the effect.
    bool read = false;
};

struct CanvasRecord {
    float frameRate = 30.0f;
    int32_t width = 1280;
    int32_t height = 720;
    bool hasEffects = false;  // the canvas has a post-effect list (possibly empty)
    std::vector<EffectRecord> effects;
};

// One video source of a scene. The record keeps the corner radii in SourceDesc order and the
// kind's own values in the fields the project reader fills: capture or frame size in
// captureWidth/Height, the source's size in nativeWidth/Height, media length and position in
// mediaDuration/mediaPosition, the monitor in handle, paths and URLs whole in path; the webcam's
// or media file's frame rate in frameRate, at the precision the source answers it.
struct VideoSourceRecord {
    VideoSourceRecord() = default;
    // Copies are deep (the parameters too).
    VideoSourceRecord(const VideoSourceRecord& other) { *this = other; }
    VideoSourceRecord& operator=(const VideoSourceRecord& other) {
        type = other.type;
        hasLayer = other.hasLayer;
        hasEffects = other.hasEffects;
        effects = other.effects;
        desc = other.desc;
        frameRate = other.frameRate;
        params.copy(other.params);
        return *this;
    }
    VideoSourceRecord(VideoSourceRecord&&) = default;
    VideoSourceRecord& operator=(VideoSourceRecord&&) = default;

    int32_t type = 0;  // the source's capture type code
    bool hasLayer = false;
    bool hasEffects = false;  // the layer has an effect list (possibly empty)
    std::vector<EffectRecord> effects;
    SourceDesc desc;
    double frameRate = 0.0;
    capture::IParams params;
};

}  // namespace kestrava
