/*
 * Writes effect records as XML and brings saved settings back in two steps. ReadEffectsElement
 * only collects texts from the nodes; ApplyEffectSettings then matches them by name to the live
 * records, whose own type and default decide how each text is parsed and whether it is taken.
 * Records and properties that no setting names keep their state.
 */
#include "project/effect_elements.h"

#include <bit>
#include <cmath>
#include <stdexcept>

#include "project/number_text.h"
#include "project/xml_file.h"
#include "project/xml_node.h"

namespace kestrava {
namespace {

bool IsNumberType(int32_t type) {
    return type == EffectPropertyRecord::kInteger || type == EffectPropertyRecord::kFloat;
}

void WriteEffectElement(CXmlFile& file, const EffectRecord& effect) {
    file.OpenTag("effect");
    file.WriteAttribute("name", effect.name);
    file.WriteAttribute("enabled", effect.enabled ? "1" : "0");
    for (const EffectPropertyRecord& property : effect.properties) {
        // Item lists (the look-up tables) are not part of the file.
        if (property.type == EffectPropertyRecord::kItemList) continue;
        file.OpenTag("prop");
        file.WriteAttribute("name", property.name);
        file.WriteAttribute("type", FormatInt32(property.type));
        if (IsNumberType(property.type) && property.position != EffectPropertyRecord::kNoPosition)
            file.WriteAttribute("pos", FormatInt32(property.position));
        // The record holds every number in one 32-bit integer, so the type decides how its bits
        // are written: 1065353216 in a float property is the number 1.0, and -1 in an unsigned one
        // is 4294967295.
        switch (property.type) {
        case EffectPropertyRecord::kInteger: file.WriteAttribute("val", FormatInt32(property.value)); break;
        case EffectPropertyRecord::kFloat:
            file.WriteAttribute("val", FormatFloat(std::bit_cast<float>(property.value)));
            break;
        case EffectPropertyRecord::kText: file.WriteAttribute("val", property.text); break;
        case EffectPropertyRecord::kUnsigned:
            file.WriteAttribute("val", FormatUInt32(static_cast<uint32_t>(property.value)));
            break;
        default: break;
        }
        file.CloseTag();
    }
    file.CloseTag();
}

// The "type" attribute is not collected, because the live record's type governs when the value is
// applied.
EffectSetting ReadEffectElement(const CXmlNode& node) {
    EffectSetting setting;
    for (const auto& [attribute, value] : node.Attributes()) {
        if (attribute == "name") setting.name = value;
        // Only the first character counts: "10" and "1x" enable, "true" does not.
        else if (attribute == "enabled") setting.enabled = !value.empty() && value[0] == '1';
    }
    for (const CXmlNode* prop = node.FirstChild(); prop; prop = prop->NextSibling()) {
        if (prop->Name() != "prop") continue;
        EffectSetting::Property& property = setting.properties.emplace_back();
        for (const auto& [attribute, value] : prop->Attributes()) {
            if (attribute == "name") property.name = value;
            else if (attribute == "val") property.value = value;
            else if (attribute == "pos") property.position = value;
        }
    }
    return setting;
}

// Changes the first property of the setting's name; a name the effect does not have is ignored, so
// settings for properties that no longer exist do no harm.
void ApplyProperty(const EffectSetting::Property& setting, EffectRecord& effect) {
    EffectPropertyRecord* property = nullptr;
    for (EffectPropertyRecord& candidate : effect.properties) {
        if (candidate.name == setting.name) {
            property = &candidate;
            break;
        }
    }
    if (!property) return;
    const std::string& val = setting.value;
    int32_t whole = 0;
    float real = 0.0f;
    // This runs for every type, text properties included, so a value that is no number is normal
    // here; the exception is dropped and what was not parsed stays zero.
    try {
        whole = ParseInt32(val);
        real = ParseFloat(val);
    } catch (const std::exception&) {
    }
    // A zero may only mean that the text did not parse, so it counts only where zero is the
    // default. With a default of 5, "0" leaves both value and position alone, while "7" sets them;
    // with a default of 0, "0" is taken too.
    const bool takeWhole = whole != 0 || property->defaultValue == 0;
    if (!setting.position.empty() && IsNumberType(property->type) && takeWhole) {
        try {
            // The mark is set only after the parse succeeds; a bad position text leaves the old
            // position and its mark unchanged.
            property->position = ParseInt32(setting.position);
            property->positionRead = true;
        } catch (const std::exception&) {
        }
    }
    switch (property->type) {
    case EffectPropertyRecord::kInteger:
        if (takeWhole) property->value = whole;
        break;
    case EffectPropertyRecord::kFloat:
        // A not-a-number value counts as not zero.
        if (real != 0.0f || std::isnan(real) || std::bit_cast<float>(property->defaultValue) == 0.0f)
            property->value = std::bit_cast<int32_t>(real);
        break;
    case EffectPropertyRecord::kText: property->text = val; break;
    // Parsed outside the try above, so an exception here leaves ApplyEffectSettings at once, with
    // the earlier settings already applied. Large values keep their bits: 4294967295 is stored as
    // -1.
    case EffectPropertyRecord::kUnsigned: property->value = static_cast<int32_t>(ParseUInt32Wrapping(val)); break;
    default: break;
    }
}

}  // namespace

void WriteEffectsElement(CXmlFile& file, const std::vector<EffectRecord>& effects) {
    file.OpenTag("effects");
    for (const EffectRecord& effect : effects) WriteEffectElement(file, effect);
    file.CloseTag();
}

std::vector<EffectSetting> ReadEffectsElement(const CXmlNode& effects) {
    std::vector<EffectSetting> settings;
    for (const CXmlNode* effect = effects.FirstChild(); effect; effect = effect->NextSibling())
        if (effect->Name() == "effect") settings.push_back(ReadEffectElement(*effect));
    return settings;
}

// Each setting stops at the first record of its name. Two settings of one name therefore reach the
// same record, and the later one decides its enabled flag and any property values it can set.
void ApplyEffectSettings(const std::vector<EffectSetting>& settings, std::vector<EffectRecord>& effects) {
    for (const EffectSetting& setting : settings) {
        for (EffectRecord& effect : effects) {
            if (effect.name != setting.name) continue;
            effect.read = true;
            effect.enabled = setting.enabled;
            for (const EffectSetting::Property& property : setting.properties) ApplyProperty(property, effect);
            break;
        }
    }
}

}  // namespace kestrava
