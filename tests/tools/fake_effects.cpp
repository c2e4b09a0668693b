/*
 * Keeps a list of effects and lets requests read, reset and change it through handlers scripted on
 * the core. Tests fill the list with Add and look into it with Find, which the handlers for a
 * single effect use too, so both work on the same objects. The handlers capture this object and
 * are not taken back, so it must outlive the last request for these codes.
 */
#include "tests/tools/fake_effects.h"

namespace kvtest {

EffectParamEntry Param(const std::string& name, float minimum, float maximum, float defaultValue) {
    EffectParamEntry entry;
    entry.name = name;
    entry.minimum = minimum;
    entry.maximum = maximum;
    entry.defaultValue = defaultValue;
    entry.value = defaultValue;
    return entry;
}

EffectParamDesc MakeEffect(const std::string& name, std::vector<EffectParamEntry> entries) {
    EffectParamDesc effect;
    effect.name = name;
    effect.entries = std::move(entries);
    return effect;
}

FakeEffects::FakeEffects(FakeCore& core) {
    core.OnCommand<std::vector<EffectParamDesc>>(64, [this](std::vector<EffectParamDesc>& list) {
        list.insert(list.end(), effects_.begin(), effects_.end());
        return 1;
    });
    core.OnBareCommand(65, [this] {
        for (EffectParamDesc& effect : effects_) {
            if (effect.entries.empty()) effect.enabled = 0;
            for (EffectParamEntry& entry : effect.entries) {
                entry.value = entry.defaultValue;
                entry.position = EffectParamEntry::kNoPosition;
            }
        }
        return 1;
    });
    core.OnCommand<EffectParamDesc>(66, [this](EffectParamDesc& record) {
        ThrowWhenFailing(record.name);
        if (const EffectParamDesc* effect = Find(record.name)) {
            record.enabled = effect->enabled;
            record.entries = effect->entries;
        }
        return 1;
    });
    core.OnCommand<EffectParamDesc>(67, [this](EffectParamDesc& record) {
        ThrowWhenFailing(record.name);
        EffectParamDesc* effect = Find(record.name);
        if (!effect) return 1;
        if (effect->entries.empty()) effect->enabled = record.enabled;
        for (const EffectParamEntry& given : record.entries) {
            for (EffectParamEntry& kept : effect->entries) {
                // Names decide, not positions in the list: a record carrying only "Amount" changes
                // that parameter and leaves the others as they were.
                if (kept.name != given.name) continue;
                kept.value = given.value;
                kept.position = given.position;
                kept.text = given.text;
            }
        }
        // Runs after the values are stored and works on the caller's record, not on the kept
        // effect.
        if (const auto render = renderers_.find(record.name); render != renderers_.end()) render->second(record);
        return 1;
    });
}

void FakeEffects::ThrowWhenFailing(const std::string& name) const {
    if (!failing_.empty() && name == failing_) throw std::runtime_error("no effect \"" + name + "\" today");
}

void FakeEffects::Add(EffectParamDesc effect) { effects_.push_back(std::move(effect)); }

EffectParamDesc* FakeEffects::Find(const std::string& name) {
    for (EffectParamDesc& effect : effects_) {
        // With duplicate names the first one wins. The pointer leads into effects_, so a later Add
        // or Clear can leave it dangling.
        if (effect.name == name) return &effect;
    }
    return nullptr;
}

}  // namespace kvtest
