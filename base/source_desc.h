#pragma once
// The record that describes a source and its layer between the user interface, the core and the
// project readers. A plain value: copies are deep, a move leaves the source with empty texts and
// an empty property map.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/text_format.h"

// Source kind codes of SourceDesc::kind.
enum SourceKind : int32_t {
    kSourceNone = 0,
    kSourceWebcam = 1,
    kSourceWindow = 2,
    kSourceImages = 3,
    kSourceMediaFile = 4,
    kSourceMonitor = 5,
    kSourceText = 6,
    kSourceIpCamera = 7,
    kSourceWebPage = 8,
    kSourceImagePlugin = 9,
    kSourceWebPlugin = 10,
    kSourceMicrophone = 12,
    kSourceSystemAudio = 13,
    kSourceAudioFile = 14,
    kSourcePlaylist = 15,  // known to the list views only; nothing creates it
    kSourceMediaAudio = 16,
};

// Bits of SourceDesc::flags.
enum SourceFlag : uint32_t {
    kSourceFlagRestoring = 1,  // being rebuilt from a project file
    kSourceFlagMuted = 2,
    kSourceFlagPaused = 4,     // audio: muted
    kSourceFlagLoop = 8,
    kSourceFlagRunning = 16,
};

// Four corner radii. A SourceDesc keeps them top-left, top-right, bottom-right, bottom-left; a
// layer keeps them top-left, top-right, bottom-left, bottom-right.
using CornerRadii = std::array<uint32_t, 4>;

// Converts between the two corner orders (its own inverse). Every reader and writer of corner
// values goes through it so the orders never mix.
constexpr CornerRadii SwapCornerOrder(const CornerRadii& corners) {
    return {corners[0], corners[1], corners[3], corners[2]};
}

// Named extra values of a source ("images", "interval", "external_id", "scroll", "pan",
// "thumbnail"), ordered by name.
using SourceProperties = std::map<std::string, std::vector<std::string>>;

// One effect of a layer as the project file holds it: its name, its flag and the texts of its
// properties (name, value, position). The texts are read against the live effect once the
// layer exists, since how a value reads depends on the property's type and default.
struct EffectSetting {
    struct Property {
        std::string name;
        std::string value;
        std::string position;  // empty: none
    };
    std::string name;
    bool enabled = false;
    std::vector<Property> properties;
};

struct SourceDesc {
    int32_t zOrder = -1;
    int32_t sourceNumber = -1;  // audio: the mixer track id; video: number in its context
    int32_t kind = kSourceNone;
    std::string name;
    std::string id;    // UUID text (made by the core when empty); webcams: list position text
    std::string path;  // file, URL or device path
    uint64_t handle = 0;  // monitor or window id
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    CornerRadii corners{};  // top-left, top-right, bottom-right, bottom-left
    int32_t mediaDuration = 0;  // milliseconds
    int32_t mediaPosition = 0;  // milliseconds
    int32_t captureWidth = 1280;
    int32_t captureHeight = 720;
    int32_t nativeWidth = 0;
    int32_t nativeHeight = 0;
    bool visible = true;
    float frameRate = 30.0f;
    float volume = 1.0f;
    SourceProperties properties;
    std::string text;
    TextFormat format;
    uint32_t flags = 0;
    std::vector<EffectSetting> effects;  // the layer's, as a project file holds them

    SourceDesc() = default;
    SourceDesc(const SourceDesc&) = default;
    SourceDesc& operator=(const SourceDesc&) = default;
    // libstdc++ leaves moved-from strings and maps empty, which the move rule relies on.
    SourceDesc(SourceDesc&&) noexcept = default;
    SourceDesc& operator=(SourceDesc&&) noexcept = default;
};

// Maps a video source's capture type to its kind code: types 2 (media file) and 4 (window) are
// exchanged, 1 and 3 and 5 to 9 stay, any other gives 0. The mapping is its own inverse.
int32_t CaptureTypeToSourceKind(int32_t type);

// Maps an audio source's type code (0x4000 microphone, 0x4001 system audio, 0x4002 audio file,
// 0x4003 media-audio track) to its kind code; any other gives 0.
int32_t AudioTypeToSourceKind(int32_t type);
// The other way: kinds 12, 13, 14 and 16 to their type codes; any other gives 0.
int32_t SourceKindToAudioType(int32_t kind);
