#pragma once
// The canvas effects of a fake core for UI tests: answers CMD_LIST_CANVAS_EFFECTS (64),
// CMD_RESET_CANVAS_EFFECTS (65), CMD_GET_CANVAS_EFFECT (66) and CMD_APPLY_CANVAS_EFFECT (67)
// the way the core does, keeping the values and positions that were applied. 64 appends a copy
// of every effect in order; 65 puts every parameter back to its default (no position) and
// switches off every effect without parameters; 66 replaces the record's flag and entries with
// the effect's (names included); 67 takes the value, position and text of every entry named
// like one of the effect's parameters ("__unused__" matches none) and the flag of an effect
// without parameters. The 25 effects of a real canvas: canvas_effect_catalogue.h.
//
//   kvtest::FakeEffects effects(rig.Core());
//   effects.Add(MakeEffect("Vignette", {Param("Amount", 0, 100, 0)}));
//   ... drag the slider ...
//   EXPECT_FLOAT_EQ(effects.Find("Vignette")->entries[0].value, 25);
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/effect_param_desc.h"
#include "tests/tools/fake_core.h"

namespace kvtest {

// A parameter with its range and default; its value starts at the default.
EffectParamEntry Param(const std::string& name, float minimum, float maximum, float defaultValue);
EffectParamDesc MakeEffect(const std::string& name, std::vector<EffectParamEntry> entries);

class FakeEffects {
public:
    // Scripts 64 to 67 on the core.
    explicit FakeEffects(FakeCore& core);
    FakeEffects(const FakeEffects&) = delete;
    FakeEffects& operator=(const FakeEffects&) = delete;

    void Add(EffectParamDesc effect);
    void Clear() { effects_.clear(); }
    // The core's state of the effect; null when it has none of that name.
    EffectParamDesc* Find(const std::string& name);
    const std::vector<EffectParamDesc>& All() const { return effects_; }
    // From now on 66 and 67 for the effect of that name throw std::runtime_error, as a failing
    // core handler would.
    void FailOn(const std::string& name) { failing_ = name; }
    // From now on 67 for the effect of that name, once applied, lets `render` fill the record's
    // pictures, as the core draws the chosen look-up table or transition.
    void RenderOnApply(const std::string& name, std::function<void(EffectParamDesc&)> render) {
        renderers_[name] = std::move(render);
    }

private:
    void ThrowWhenFailing(const std::string& name) const;

    std::vector<EffectParamDesc> effects_;  // GUI thread while a control runs; the test otherwise
    std::string failing_;
    std::map<std::string, std::function<void(EffectParamDesc&)>> renderers_;
};

}  // namespace kvtest
