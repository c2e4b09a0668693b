/*
 * Translates between live effects and the records the panels edit. Reading goes from an effect's
 * typed property words through EffectPropertyList::Assign into float entries, and applying goes
 * back through CopyTo, matched by name. Property values and texts are copied under CanvasLock,
 * because the canvas thread may be using the same effects, while previews are loaded or drawn
 * after that lock is released. The canvas commands also handle previews and the "_position"
 * parameters, which the layer commands leave out.
 */
#include "video/compositor/effect_commands.h"

#include <algorithm>
#include <bit>
#include <iterator>
#include <cmath>
#include <filesystem>
#include <limits>

#include "base/app_folders.h"
#include "base/auto_lock.h"
#include "base/letterbox_image.h"
#include "base/params.h"
#include "base/text.h"
#include "video/compositor/canvas.h"

namespace vcapture {

namespace {

constexpr int32_t kPreviewWidth = PreviewImage::kDefaultWidth;
constexpr int32_t kPreviewHeight = PreviewImage::kDefaultHeight;

bool IsNamed(const IVideoEffect& effect, const std::string& name) { return name == effect.getName(); }

// The name must match exactly, including case, and the first match wins when several effects share
// it.
IVideoEffect* FindEffect(IVideoEffects& effects, const std::string& name) {
    for (IVideoEffect* effect : capture::CollectionRange(effects))
        if (IsNamed(*effect, name)) return effect;
    return nullptr;
}

// A property keeps its numbers in 32-bit words whose meaning depends on its type. The integer word
// 5 becomes 5.0, while the float word 0x3F800000 is reinterpreted as 1.0. Other types have no
// number and give 0. Integers beyond 2^24 may be rounded, as float cannot hold them all: 16777217
// becomes 16777216.
float EntryNumber(const EffectProperty& property, int32_t word) {
    if (property.type == EffectProperty::kInteger) return float(word);
    if (property.type == EffectProperty::kFloat) return std::bit_cast<float>(word);
    return 0.0f;
}

// The effect's integer parameter of that name (without regard to case), without creating it.
int32_t PositionOf(const IVideoEffect& effect, const std::string& property) {
    // The search runs over a local copy of the parameters, so looking for a missing name leaves
    // the effect's own set as it was. For a property "radius" the name looked for is
    // "radius_position".
    capture::IParams params;
    effect.copyParamsTo(params);
    const std::string name = property + "_position";
    for (capture::IParam* param : capture::CollectionRange(params)) {
        if (!text::EqualsIgnoreCase(param->getName(), name)) continue;
        int32_t value = 0;
        param->getInt(value);
        return value;
    }
    return EffectParamEntry::kNoPosition;
}

// A gallery picture from the file; no pixels when it cannot be loaded.
PreviewImage LoadPreview(const std::string& path) {
    PreviewImage picture;
    // Four bytes per pixel. The buffer must have its full size before the loader writes into it;
    // clearing it afterwards is how a failure is reported, since callers test for pixels.
    picture.pixels.assign(size_t(kPreviewWidth) * kPreviewHeight * 4, 0);
    if (path.empty() || !LoadImageLetterboxed(path.c_str(), picture.pixels.data(), kPreviewWidth, kPreviewHeight))
        picture.pixels.clear();
    return picture;
}

// The effect's own drawing of an item's preview; no pixels when it draws none.
PreviewImage RenderPreview(IVideoEffect& effect, const std::string& item) {
    PreviewImage picture;
    picture.pixels.assign(size_t(kPreviewWidth) * kPreviewHeight * 4, 0);
    if (!effect.renderPreview(kPreviewWidth, kPreviewHeight, picture.pixels.data(), item.c_str()))
        picture.pixels.clear();
    return picture;
}

// The result points into the given vector, so it holds only while that vector is not changed.
// AddPreviews relies on this: it adds to the record's previews but leaves its entries alone.
const EffectParamEntry* FindEntry(const std::vector<EffectParamEntry>& entries, const char* name) {
    for (const EffectParamEntry& entry : entries)
        if (text::EqualsIgnoreCase(entry.name, name)) return &entry;
    return nullptr;
}

// Chooses the preview source by effect name. A transition gets one picture per item, a LUT one per
// table, and any other effect a single file picture under the key "preview", which is left out
// when the file cannot be loaded.
void AddPreviews(IVideoEffect& effect, EffectParamDesc& record) {
    if (text::EqualsIgnoreCase(record.name, "transition")) {
        if (const EffectParamEntry* items = FindEntry(record.entries, "items"))
            for (const EffectParamEntry& item : items->items) {
                // The effect's own drawing comes first and the gallery file is the fallback. The
                // item gets its map entry even when both fail, then with no pixels.
                PreviewImage picture = RenderPreview(effect, item.text);
                if (!picture.HasPixels()) picture = LoadPreview(EffectPreviewPath(record.category, item.text));
                record.previews[item.text] = std::move(picture);
            }
        return;
    }
    if (text::EqualsIgnoreCase(record.name, "lut")) {
        if (const EffectParamEntry* custom = FindEntry(record.entries, "custom")) {
            // With an error code, a path that cannot be examined counts as no file instead of
            // throwing. The custom table is drawn only when its file exists.
            std::error_code error;
            if (!custom->text.empty() && std::filesystem::is_regular_file(custom->text, error))
                record.previews["custom"] = RenderPreview(effect, "custom");
        }
        if (const EffectParamEntry* items = FindEntry(record.entries, "items"))
            for (const EffectParamEntry& item : items->items) record.previews[item.text] = RenderPreview(effect, item.text);
        return;
    }
    PreviewImage picture = LoadPreview(EffectPreviewPath(record.category, record.name));
    if (picture.HasPixels()) record.previews["preview"] = std::move(picture);
}

EffectParamDesc Describe(const IVideoEffect& effect) {
    EffectParamDesc record;
    record.name = effect.getName();
    record.category = effect.getCategory();
    // Held until the return, so the entries are one consistent snapshot. The caller makes the
    // previews afterwards, without the lock.
    CAutoLock lock(CanvasLock());
    EffectPropertyList::Assign(effect.getProperties(), record.entries);
    return record;
}

}  // namespace

const char* EffectGroupName(int32_t category) {
    // The position in this table is the category number, and the text is also a folder name:
    // reordering or renaming entries changes where the previews are looked for.
    static const char* const kGroups[] = {"", "Color", "LUT", "Unsharp", "Artistic", "Mask", "Frames", "Transitions"};
    return category > 0 && category < int32_t(std::size(kGroups)) ? kGroups[category] : "";
}

std::string EffectPreviewPath(int32_t category, const std::string& name) {
    // Without a resource folder there is no preview, rather than a path relative to wherever
    // the process happens to run.
    const std::string folder = GetResourceFolder();
    if (folder.empty()) return {};
    // No separator is added after the folder, so it has to end with one. Category 2 and the name
    // "Warm" give "preview/LUT/Warm.jpg" below it.
    return folder + "preview/" + EffectGroupName(category) + "/" + name + ".jpg";
}

namespace EffectPropertyList {

void Assign(const std::vector<EffectProperty>& properties, std::vector<EffectParamEntry>& entries) {
    // Clearing discards the positions of earlier entries as well, so a caller that needs them must
    // fill them in after this call.
    entries.clear();
    for (const EffectProperty& property : properties) {
        EffectParamEntry entry;
        entry.name = property.name;
        entry.text = property.text;
        entry.minimum = EntryNumber(property, property.minimum);
        entry.maximum = EntryNumber(property, property.maximum);
        entry.value = EntryNumber(property, property.value);
        entry.defaultValue = EntryNumber(property, property.defaultValue);
        entry.step = EntryNumber(property, property.step);
        for (const std::string& item : property.items) {
            EffectParamEntry itemEntry;
            itemEntry.text = item;
            itemEntry.position = EffectParamEntry::kNoPosition;
            entry.items.push_back(std::move(itemEntry));
        }
        entries.push_back(std::move(entry));
    }
}

// Properties without a matching entry keep their state. If two entries carry the same name, the
// later one wins.
void CopyTo(const std::vector<EffectParamEntry>& entries, std::vector<EffectProperty>& properties) {
    for (const EffectParamEntry& entry : entries)
        for (EffectProperty& property : properties) {
            if (property.name != entry.name) continue;
            property.text = entry.text;
            property.items.clear();
            for (const EffectParamEntry& item : entry.items) property.items.push_back(item.text);
            // Text and items are already written at this point; only the number is skipped. NaN
            // must not reach the integer conversion below, where its result would be undefined.
            if (!std::isfinite(entry.value)) continue;
            if (property.type == EffectProperty::kInteger) {
                // Truncated toward zero; values beyond the integer range are held at its ends.
                const double v = std::trunc(double(entry.value));
                // The limits are compared as double because float cannot represent 2147483647 and
                // would round it up past the range. So -2.7 is stored as -2 and 3e9 as 2147483647.
                // The property's own minimum and maximum are not applied here.
                property.value = int32_t(std::clamp(v, double(std::numeric_limits<int32_t>::min()),
                                                    double(std::numeric_limits<int32_t>::max())));
            } else if (property.type == EffectProperty::kFloat) {
                // Stores the bit pattern, the reverse of EntryNumber: 0.5 becomes the word
                // 0x3F000000.
                property.value = std::bit_cast<int32_t>(entry.value);
            }
        }
}

}  // namespace EffectPropertyList

void ListCanvasEffects(IVideoEffects& effects, std::vector<EffectParamDesc>& records) {
    for (IVideoEffect* effect : capture::CollectionRange(effects)) {
        EffectParamDesc record = Describe(*effect);
        AddPreviews(*effect, record);
        records.push_back(std::move(record));
    }
}

bool ResetCanvasEffects(IVideoEffects& effects) {
    bool changed = false;
    for (IVideoEffect* effect : capture::CollectionRange(effects)) {
        {
            CAutoLock lock(CanvasLock());
            for (EffectProperty& property : effect->getProperties()) {
                // Compares raw words, so for a float property 0.0 and -0.0 count as different and
                // report a change.
                if (property.value != property.defaultValue) {
                    property.value = property.defaultValue;
                    changed = true;
                }
                if (property.text != property.defaultText) {
                    property.text = property.defaultText;
                    changed = true;
                }
            }
        }
        // An effect without properties has no value to put back, so its default is to be switched
        // off. Effects with properties keep their enabled flag.
        if (effect->getPropertyCount() == 0 && effect->isEnabled()) {
            effect->setEnabled(false);
            changed = true;
        }
    }
    return changed;
}

bool GetCanvasEffect(IVideoEffects& effects, EffectParamDesc& record) {
    IVideoEffect* effect = FindEffect(effects, record.name);
    if (!effect) return false;
    record.enabled = effect->isEnabled() ? 1 : 0;
    {
        CAutoLock lock(CanvasLock());
        EffectPropertyList::Assign(effect->getProperties(), record.entries);
    }
    // Must follow Assign, which rebuilds the entries and would drop positions set earlier.
    for (EffectParamEntry& entry : record.entries) entry.position = PositionOf(*effect, entry.name);
    return true;
}

void ApplyEffectParamDesc(IVideoEffects& effects, EffectParamDesc& record) {
    IVideoEffect* target = nullptr;
    // Several effects may share the name. Those without properties take the flag and the search
    // goes on; the first with properties becomes the target and ends it, so effects after that one
    // are not touched.
    for (IVideoEffect* effect : capture::CollectionRange(effects)) {
        if (!IsNamed(*effect, record.name)) continue;
        if (effect->getPropertyCount() == 0) {
            effect->setEnabled(record.enabled != 0);
            continue;
        }
        target = effect;
        break;
    }
    if (!target) return;
    const bool lut = text::EqualsIgnoreCase(record.name, "lut");
    std::string selected;
    if (lut) {
        for (const EffectParamEntry& entry : record.entries)
            if (entry.name == "selected") selected = entry.text;
        // The LUT is off while its properties change and is switched on again once values and
        // positions are in place; the other effects are changed without this cycle.
        target->setEnabled(false);
    }
    {
        CAutoLock lock(CanvasLock());
        EffectPropertyList::CopyTo(record.entries, target->getProperties());
    }
    for (const EffectParamEntry& entry : record.entries)
        for (const EffectProperty& property : target->getProperties())
            if (property.name == entry.name &&
                (property.type == EffectProperty::kInteger || property.type == EffectProperty::kFloat)) {
                // Only numeric properties get a position parameter. It is kept beside the
                // property, not in it, and is what PositionOf reads back.
                capture::IParam position(entry.name + "_position");
                position.setInt(entry.position);
                target->setParam(position);
                break;
            }
    if (lut) {
        // The LUT ends up enabled whatever the record's flag says. The preview is drawn after
        // this, so that it follows the values just applied.
        target->setEnabled(true);
        if (!selected.empty()) record.previews[selected] = RenderPreview(*target, selected);
    }
}

void ListLayerEffects(IVideoEffects& effects, std::vector<EffectParamDesc>& records) {
    records.clear();
    for (IVideoEffect* effect : capture::CollectionRange(effects)) {
        EffectParamDesc record = Describe(*effect);
        record.enabled = effect->isEnabled() ? 1 : 0;
        // Replaces the category Describe filled in; 0 belongs to no gallery group.
        record.category = 0;
        records.push_back(std::move(record));
    }
}

bool GetLayerEffect(IVideoEffects& effects, EffectParamDesc& record) {
    IVideoEffect* effect = FindEffect(effects, record.name);
    if (!effect) return false;
    record.enabled = effect->isEnabled() ? 1 : 0;
    CAutoLock lock(CanvasLock());
    EffectPropertyList::Assign(effect->getProperties(), record.entries);
    return true;
}

bool ApplyLayerEffect(IVideoEffects& effects, const EffectParamDesc& record) {
    IVideoEffect* effect = FindEffect(effects, record.name);
    if (!effect) return false;
    // Unlike the canvas version, the flag applies to effects with properties too, and only the
    // first effect of the name is changed.
    effect->setEnabled(record.enabled != 0);
    CAutoLock lock(CanvasLock());
    EffectPropertyList::CopyTo(record.entries, effect->getProperties());
    return true;
}

}  // namespace vcapture
