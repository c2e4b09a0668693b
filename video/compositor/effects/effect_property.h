#pragma once
// One user-adjustable property of an effect, as it travels between the effect, the effect
// commands and the project file. Copies are deep. The value word is written by the effect
// commands and read by the canvas thread; writers hold the canvas lock.
#include <cstdint>
#include <string>
#include <vector>

struct EffectProperty {
    enum Type : int32_t { kInteger = 0, kFloat = 1, kText = 2, kUnsigned = 3, kItemList = 4 };

    // Integer property: the value starts at its default, step 1.
    EffectProperty(std::string name, int32_t defaultValue, int32_t minimum, int32_t maximum);
    // Text property: the text and the text a reset restores; every number -1.
    EffectProperty(std::string name, std::string text);
    // Item-list property named "items"; every number -1.
    explicit EffectProperty(std::vector<std::string> items);

    std::string name;
    int32_t type = kInteger;
    // Signed integer (type 0), the bits of a float (1), unsigned (3); -1 for text and item lists.
    int32_t value = 0;
    std::string text;
    std::vector<std::string> items;
    int32_t maximum = 0;
    int32_t minimum = 0;
    int32_t step = 1;
    int32_t defaultValue = 0;
    std::string defaultText;
};
