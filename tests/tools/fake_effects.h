#pragma once
// The canvas effects of a fake core for UI tests: answers CMD_GET_CANVAS_EFFECT (66) and
// CMD_APPLY_CANVAS_EFFECT (67) the way the core does, keeping the values and positions that
// were applied. 66 replaces the record's flag and entries with the effect's (names included);
// 67 takes the value and position of every entry named like one of the effect's parameters
// ("__unused__" matches none) and the flag of an effect without parameters.
//
//   kvtest::FakeEffects effects(rig.Core());
//   effects.Add(MakeEffect("Vignette", {Param("Amount", 0, 100, 0)}));
//   ... drag the slider ...
//   EXPECT_FLOAT_EQ(effects.Find("Vignette")->entries[0].value, 25);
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
    // Scripts 66 and 67 on the core.
    explicit FakeEffects(FakeCore& core);
    FakeEffects(const FakeEffects&) = delete;
    FakeEffects& operator=(const FakeEffects&) = delete;

    void Add(EffectParamDesc effect);
    void Clear() { effects_.clear(); }
    // The core's state of the effect; null when it has none of that name.
    EffectParamDesc* Find(const std::string& name);

private:
    std::vector<EffectParamDesc> effects_;  // GUI thread while a control runs; the test otherwise
};

}  // namespace kvtest
