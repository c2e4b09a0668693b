#pragma once
// The records in which an effect and its properties travel between the core, the effect panels
// and the project file. Plain values: copies are deep.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/preview_image.h"
#include "base/source_desc.h"

// The user interface's copy of one effect property.
struct EffectParamEntry {
    static constexpr int32_t kNoPosition = static_cast<int32_t>(0x80000000u);

    std::string name;
    std::string text;  // the property's text value
    float minimum = 0.0f;
    float maximum = 0.0f;
    float value = 0.0f;
    float defaultValue = 0.0f;
    float step = 0.0f;
    int32_t position = kNoPosition;  // the "<name>_position" parameter of the effect
    std::vector<EffectParamEntry> items;  // one per list item, the item's name as text
};

struct EffectParamDesc {
    std::string name;
    uint8_t enabled = 0;
    std::vector<EffectParamEntry> entries;
    std::map<std::string, PreviewImage> previews;  // ordered by key
    int32_t category = 0;
};

// Names a layer by its source (id and kind) for the layer effect commands, with the list the
// listing fills or the one record a get or apply works on. A null pointer makes the command do
// nothing.
struct LayerEffectRequest {
    const SourceDesc* source = nullptr;
    std::vector<EffectParamDesc>* list = nullptr;  // listing
    EffectParamDesc* effect = nullptr;             // get and apply
};
