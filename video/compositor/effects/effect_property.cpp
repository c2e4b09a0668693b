/*
 * Builds the three forms of an effect property; numeric fields that have no meaning for a form are
 * set to -1.
 */
#include "video/compositor/effects/effect_property.h"

#include <utility>

EffectProperty::EffectProperty(std::string name_, int32_t defaultValue_, int32_t minimum_, int32_t maximum_)
    : name(std::move(name_)),
      type(kInteger),
      value(defaultValue_),
      maximum(maximum_),
      minimum(minimum_),
      step(1),
      defaultValue(defaultValue_) {}

// The text is copied before it is moved into defaultText, because members are initialised in
// declaration order and text is declared first.
EffectProperty::EffectProperty(std::string name_, std::string text_)
    : name(std::move(name_)),
      type(kText),
      value(-1),
      text(text_),
      maximum(-1),
      minimum(-1),
      step(-1),
      defaultValue(-1),
      defaultText(std::move(text_)) {}

EffectProperty::EffectProperty(std::vector<std::string> items_)
    : name("items"), type(kItemList), value(-1), items(std::move(items_)), maximum(-1), minimum(-1), step(-1),
      defaultValue(-1) {}
