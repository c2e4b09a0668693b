/*
 * Plain value record of how a text source looks; the defaults give opaque white text of size 12
 * with no face named, and it holds no logic.
 */
#pragma once
// The look of a text source.
#include <cstdint>
#include <string>

struct TextFormat {
    std::string face;
    uint32_t clr = 0xFFFFFF;
    int32_t size = 12;
    uint32_t flags = 0;
    int32_t align = 1;
    int32_t rotate = 0;
    int32_t caps = 0;
    uint32_t strokeColor = 0;
    uint32_t strokeWidth = 1;
    uint32_t underlineColor = 0;
    uint32_t underlineWidth = 1;
    float opacity = 1.0f;
    int32_t blinkMin = 0;
    int32_t blinkMax = 0;
    int32_t blinkValue = 0;
    int32_t scrollMin = 0;
    int32_t scrollMax = 0;
    int32_t scrollValue = 0;
};
