/*
 * Saves stream presets with their encoder settings as XML and reads them back. Writing goes from
 * the list to a preset, then to its audio and video parts with their options and rate control, and
 * the readers follow the same nesting. The SID identifies a preset: in both directions the first
 * one with a given SID is kept and later ones are logged and dropped. The restream preset stands
 * outside that list, directly below "project", and is handed to SetRestreamPreset.
 */
#include "project/preset_elements.h"

#include <algorithm>

#include "base/logfile.h"
#include "broadcast/preset_store.h"
#include "project/number_text.h"
#include "project/xml_file.h"
#include "project/xml_node.h"

namespace kestrava {
namespace {

// The built-in presets: the automatic one (no SID) and those whose SID begins with '-'.
bool IsBuiltIn(const StreamPreset& preset) { return preset.sid.empty() || preset.sid[0] == '-'; }

// The restream preset while it equals the automatic preset needs no element.
bool IsDefaultRestream(const std::string& name, const std::string& sid) {
    return name == "Restream" && sid == "default";
}

bool Contains(const std::vector<std::string>& list, const std::string& text) {
    return std::find(list.begin(), list.end(), text) != list.end();
}

// The fallback serves only for an absent attribute; one that is present but empty gives the empty
// text. Callers pass a field's current value to keep it when the file says nothing.
std::string AttributeOr(const CXmlNode& node, std::string_view name, const std::string& fallback) {
    const std::string* value = node.FindAttribute(name);
    return value ? *value : fallback;
}

// Inside "audio" and "video": "props" only as the first child, then "rc" only right after it.
void ReadEncoderChildren(const CXmlNode& node, EncoderSettings& settings) {
    // When the first child is not "props", the same node comes back, so an "rc" standing alone is
    // still found.
    const CXmlNode* next = ReadPropsElement(node.FirstChild(), settings.options);
    ReadRateControlElement(next, settings.mode, settings.modeOptions);
}

// Attributes that are missing leave the preset's values as they were. A size or rate that does not
// parse throws through the callers.
void ReadVideo(const CXmlNode& node, StreamPreset& preset) {
    for (const auto& [name, value] : node.Attributes()) {
        if (name == "enc") preset.video.encoder = value;
        else if (name == "w") preset.width = ParseInt32(value);
        else if (name == "h") preset.height = ParseInt32(value);
        else if (name == "fps") preset.frameRate = ParseFloat(value);
    }
    ReadEncoderChildren(node, preset.video);
}

void ReadAudio(const CXmlNode& node, StreamPreset& preset) {
    if (const std::string* encoder = node.FindAttribute("enc")) preset.audio.encoder = *encoder;
    ReadEncoderChildren(node, preset.audio);
}

}  // namespace

// An empty list writes no element at all, while a list of built-in presets alone still writes an
// empty "presets".
CXmlFile& CXmlFile::WritePresets(const std::vector<StreamPreset>& presets) {
    if (presets.empty()) return *this;
    OpenTag("presets");
    std::vector<std::string> written;
    for (const StreamPreset& preset : presets) {
        if (IsBuiltIn(preset)) continue;
        if (Contains(written, preset.sid)) {
            g_logfile.PrintW("WARNING: presets having same SID found while saving the project");
            continue;
        }
        // Noted before the write, so the SID counts as used even when WritePreset leaves the
        // preset out.
        written.push_back(preset.sid);
        WritePreset(preset);
    }
    return CloseTag();
}

CXmlFile& CXmlFile::WritePreset(const StreamPreset& preset) {
    if (IsDefaultRestream(preset.name, preset.sid)) return *this;
    OpenTag("preset").WriteAttribute("name", preset.name).WriteAttribute("sid", preset.sid);
    OpenTag("audio").WriteAttribute("enc", preset.audio.encoder);
    // The options must come before the rate control, because ReadEncoderChildren accepts "props"
    // only as the first child and "rc" only right after it.
    WriteProps(preset.audio.options).WriteRateControl(preset.audio.mode, preset.audio.modeOptions);
    CloseTag();
    OpenTag("video").WriteAttribute("enc", preset.video.encoder);
    // The size's 32-bit pattern as unsigned, the rate with six decimals ("%f").
    WriteAttribute("w", FormatUInt32(static_cast<uint32_t>(preset.width)));
    WriteAttribute("h", FormatUInt32(static_cast<uint32_t>(preset.height)));
    WriteAttribute("fps", FormatFloat(preset.frameRate));
    WriteProps(preset.video.options).WriteRateControl(preset.video.mode, preset.video.modeOptions);
    CloseTag();
    return CloseTag();
}

// The options of a mode belong to its name: without a mode they are not written, and
// ReadRateControlElement does not read them either.
CXmlFile& CXmlFile::WriteRateControl(const std::string& mode, const std::vector<EncoderOption>& modeOptions) {
    if (mode.empty()) return *this;
    OpenTag("rc").WriteAttribute("name", mode);
    return WriteProps(modeOptions).CloseTag();
}

CXmlFile& CXmlFile::WriteProps(const std::vector<EncoderOption>& options) {
    if (options.empty()) return *this;
    OpenTag("props");
    for (const EncoderOption& option : options) WriteProp(option);
    return CloseTag();
}

CXmlFile& CXmlFile::WriteProp(const EncoderOption& option) {
    // The text is refreshed from the number on a copy: saving never changes a preset. An option
    // whose selection lies outside its values has no current value and stores an empty one.
    OptionValue value;
    if (const OptionValue* current = option.Current()) value = *current;
    value.ToString();
    // Only the key and the current value are stored; the other values an option offers do not
    // reach the file.
    OpenTag("prop").WriteAttribute("par", option.key).WriteAttribute("val", value.text);
    return CloseTag();
}

void ReadPresetsElement(const CXmlNode* root, std::vector<StreamPreset>& presets) {
    presets.clear();
    const CXmlNode* element = root ? root->FindFirst("presets") : nullptr;
    if (!element) return;
    std::vector<std::string> read;
    for (const CXmlNode* child = element->FirstChild(); child; child = child->NextSibling()) {
        if (child->Name() != "preset") continue;
        // A preset without "sid" keeps the new UUID the constructor gives it.
        StreamPreset preset;
        // The preset is read in full before its SID is compared, so a bad number in a duplicate
        // still throws although the duplicate would be dropped.
        ReadPresetElement(child, preset);
        if (Contains(read, preset.sid)) {
            g_logfile.PrintW("WARNING: Presets having the same SID found in project file being loaded.");
            continue;
        }
        read.push_back(preset.sid);
        presets.push_back(std::move(preset));
    }
}

// Returns the node to go on with: null for null, the same node when it is not a "preset",
// otherwise the next sibling.
const CXmlNode* ReadPresetElement(const CXmlNode* node, StreamPreset& preset) {
    if (!node) return nullptr;
    if (node->Name() != "preset") return node;
    preset.name = AttributeOr(*node, "name", preset.name);
    preset.sid = AttributeOr(*node, "sid", preset.sid);
    // A repeated "audio" or "video" reads again, its options appended to those already read.
    for (const CXmlNode* child = node->FirstChild(); child; child = child->NextSibling()) {
        if (child->Name() == "audio") ReadAudio(*child, preset);
        else if (child->Name() == "video") ReadVideo(*child, preset);
    }
    // Runs once, after all attributes and children are read, so it works on the complete preset.
    preset.Normalize();
    return node->NextSibling();
}

// Appends to the options and does not clear them. A node of another name is returned untouched, so
// the caller can try it as the next expected element.
const CXmlNode* ReadPropsElement(const CXmlNode* node, std::vector<EncoderOption>& options) {
    if (!node) return nullptr;
    if (node->Name() != "props") return node;
    for (const CXmlNode* child = node->FirstChild(); child; child = child->NextSibling()) {
        if (child->Name() != "prop") continue;
        const std::string* key = child->FindAttribute("par");
        const std::string* value = child->FindAttribute("val");
        // An entry needs a key that is not empty and a "val", but that "val" may be empty, as
        // WriteProp stores it for an option without a current value.
        if (!key || key->empty() || !value) continue;
        // The option comes back with the stored value as its only one. If it had three values and
        // the second was current at the save, only that second one is here.
        options.push_back(EncoderOption{"", *key, 0, kUnitPlain, {OptionValue(*value)}});
    }
    return node->NextSibling();
}

// Unlike ReadPropsElement, this moves on to the next sibling for a node of another name as well.
const CXmlNode* ReadRateControlElement(const CXmlNode* node, std::string& mode,
                                       std::vector<EncoderOption>& modeOptions) {
    if (!node) return nullptr;
    if (node->Name() == "rc") {
        mode = AttributeOr(*node, "name", mode);
        // Only the first child of "rc" is tried as "props". With an empty mode the options are
        // skipped.
        if (!mode.empty()) ReadPropsElement(node->FirstChild(), modeOptions);
    }
    return node->NextSibling();
}

// Goes down by direct children and does not search, because elements named "preset" also stand
// below "presets" and must not be taken for this one.
void ReadRestreamPresetElement(const CXmlNode* root) {
    const CXmlNode* project = root ? root->FirstChild() : nullptr;
    if (!project || project->Name() != "project") return;
    const CXmlNode* element = project->FirstChild();
    while (element && element->Name() != "preset") element = element->NextSibling();
    if (!element) return;
    // Only the first "preset" below "project" is examined. Unless it is a "Restream" with a SID
    // other than "default", SetRestreamPreset is not called and the restream preset stays as it
    // is.
    if (AttributeOr(*element, "name", "") != "Restream" || AttributeOr(*element, "sid", "") == "default") return;
    StreamPreset preset;
    ReadPresetElement(element, preset);
    SetRestreamPreset(preset);
}

}  // namespace kestrava
