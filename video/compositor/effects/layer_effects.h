#pragma once
// The two effects of every layer: the layer flips (first) and mirrors (second) arriving frames
// on the CPU while they are enabled. They never get an effect object.
#include "video/compositor/effects/d2d_effect.h"

namespace vcapture {

class CD2DEffectFlip : public CD2DEffect {
public:
    CD2DEffectFlip();
    void applyProperties() override {}
};

class CD2DEffectMirror : public CD2DEffect {
public:
    CD2DEffectMirror();
    void applyProperties() override {}
};

}  // namespace vcapture
