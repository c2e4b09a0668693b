/*
 * Keeps a preset's encoder options as differences from the encoder schemas and merges the two on
 * demand. The setters look up the schema option of the same key and pass both to StoreOption,
 * which decides whether the override is stored or dropped. Normalize sends stored overrides
 * through ConvertOptionValue and back through those setters, while CollectOptions walks the
 * schemas and lets overrides win. Lookups use the current encoder and mode names, so set those
 * before storing options.
 */
#include "broadcast/stream_preset.h"

#include "base/parse_number.h"
#include "base/text.h"
#include "broadcast/gpu_detection.h"

#include <algorithm>

namespace {

// OptionValue equality refreshes both texts; compare copies so the records stay as they are.
bool SameValue(OptionValue a, OptionValue b) { return a == b; }

bool SameOption(const EncoderOption& a, const EncoderOption& b) {
    if (a.displayName != b.displayName || a.key != b.key || a.selected != b.selected || a.unit != b.unit ||
        a.values.size() != b.values.size())
        return false;
    for (size_t i = 0; i < a.values.size(); ++i)
        if (!SameValue(a.values[i], b.values[i])) return false;
    return true;
}

// Order counts: the same two overrides stored in a different order compare unequal. The
// four-iterator form also compares the lengths, so a shorter second list is not read past its end.
bool SameOptions(const std::vector<EncoderOption>& a, const std::vector<EncoderOption>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), SameOption);
}

// The mode is searched only within the selected encoder, so a mode name kept from another encoder
// gives null unless this encoder has it too.
const EncoderOption* FindModeOption(const std::vector<EncoderInfo>& schemas, const EncoderSettings& settings,
                                    std::string_view key) {
    const EncoderInfo* schema = FindEncoderSchema(schemas, settings.encoder);
    const EncoderMode* mode = schema ? schema->FindMode(settings.mode) : nullptr;
    return mode ? FindOptionByKey(mode->options, key) : nullptr;
}

const EncoderOption* FindEncoderOption(const std::vector<EncoderInfo>& schemas, const EncoderSettings& settings,
                                       std::string_view key) {
    const EncoderInfo* schema = FindEncoderSchema(schemas, settings.encoder);
    return schema ? FindOptionByKey(schema->options, key) : nullptr;
}

void StoreOption(std::vector<EncoderOption>& overrides, const EncoderOption* schema, const EncoderOption& option) {
    bool atDefault = false;
    // Without a schema option, or when either side has no current value, the option counts as not
    // default and is kept. With a schema default of 128, storing 128 erases an override of 192 and
    // adds nothing if there was none.
    if (schema && option.Current() && schema->Current()) atDefault = SameValue(*option.Current(), *schema->Current());
    auto found = std::find_if(overrides.begin(), overrides.end(),
                              [&](const EncoderOption& o) { return o.key == option.key; });
    if (found != overrides.end()) {
        if (atDefault)
            overrides.erase(found);
        else
            *found = option;
    } else if (!atDefault) {
        overrides.push_back(option);
    }
}

float FloatOf(const OptionValue& value) {
    switch (value.kind) {
        case OptionValue::kText: return ParseFloatPrefix(value.text.c_str());
        case OptionValue::kFloat: return value.GetFloat();
        case OptionValue::kInt: return static_cast<float>(value.GetInt());
        default: return 0.0f;
    }
}

// The key is changed on the copy in the list, so the source option keeps its bare key. A key "b"
// becomes "a:b" for audio and "v:b" for video, which keeps the media apart.
void AppendKeyed(std::vector<EncoderOption>& out, const EncoderOption& option, const char* prefix) {
    out.push_back(option);
    out.back().key = prefix + option.key;
}

}  // namespace

bool EncoderSettings::operator==(const EncoderSettings& other) const {
    return encoder == other.encoder && SameOptions(options, other.options) && mode == other.mode &&
           SameOptions(modeOptions, other.modeOptions);
}

StreamPreset::StreamPreset() { NewUuidString(sid); }

// A null name or SID becomes an empty string, since std::string must not be built from null; no
// UUID is made here.
StreamPreset::StreamPreset(const char* name, const char* sid, std::pair<int32_t, int32_t> size, float frameRate,
                           const EncoderSettings& audio, const EncoderSettings& video)
    : name(name ? name : ""),
      sid(sid ? sid : ""),
      width(size.first),
      height(size.second),
      frameRate(frameRate),
      audio(audio),
      video(video) {}

const EncoderOption* StreamPreset::FindAudioSchemaOption(std::string_view key) const {
    return FindEncoderOption(AudioEncoderSchemas(), audio, key);
}

const EncoderOption* StreamPreset::FindVideoSchemaOption(std::string_view key) const {
    DetectGpuEncoders();
    return FindEncoderOption(VideoEncoderSchemas(), video, key);
}

const EncoderOption* StreamPreset::FindAudioModeSchemaOption(std::string_view key) const {
    return FindModeOption(AudioEncoderSchemas(), audio, key);
}

const EncoderOption* StreamPreset::FindVideoModeSchemaOption(std::string_view key) const {
    DetectGpuEncoders();
    return FindModeOption(VideoEncoderSchemas(), video, key);
}

// The pointer leads into the override list or the schema, so a later setter call can invalidate
// it; copy the option to keep it.
const EncoderOption* StreamPreset::GetAudioOption(std::string_view key) const {
    const EncoderOption* own = FindOptionByKey(audio.options, key);
    return own ? own : FindAudioSchemaOption(key);
}

const EncoderOption* StreamPreset::GetVideoModeOption(std::string_view key) const {
    const EncoderOption* own = FindOptionByKey(video.modeOptions, key);
    return own ? own : FindVideoModeSchemaOption(key);
}

void StreamPreset::SetAudioOption(const EncoderOption& option) {
    StoreOption(audio.options, FindAudioSchemaOption(option.key), option);
}

void StreamPreset::SetVideoOption(const EncoderOption& option) {
    StoreOption(video.options, FindVideoSchemaOption(option.key), option);
}

void StreamPreset::SetAudioModeOption(const EncoderOption& option) {
    StoreOption(audio.modeOptions, FindAudioModeSchemaOption(option.key), option);
}

void StreamPreset::SetVideoModeOption(const EncoderOption& option) {
    StoreOption(video.modeOptions, FindVideoModeSchemaOption(option.key), option);
}

void StreamPreset::Normalize() {
    using Lookup = const EncoderOption* (StreamPreset::*)(std::string_view) const;
    using Store = void (StreamPreset::*)(const EncoderOption&);
    // One row ties an override list to the lookup and setter of the same medium and level; a mixed
    // row would write converted options into the wrong list.
    struct Pass {
        std::vector<EncoderOption> EncoderSettings::*list;
        EncoderSettings StreamPreset::*settings;
        Lookup lookup;
        Store store;
    };
    const Pass passes[] = {
        {&EncoderSettings::options, &StreamPreset::audio, &StreamPreset::FindAudioSchemaOption,
         &StreamPreset::SetAudioOption},
        {&EncoderSettings::modeOptions, &StreamPreset::audio, &StreamPreset::FindAudioModeSchemaOption,
         &StreamPreset::SetAudioModeOption},
        {&EncoderSettings::options, &StreamPreset::video, &StreamPreset::FindVideoSchemaOption,
         &StreamPreset::SetVideoOption},
        {&EncoderSettings::modeOptions, &StreamPreset::video, &StreamPreset::FindVideoModeSchemaOption,
         &StreamPreset::SetVideoModeOption},
    };
    for (const Pass& pass : passes) {
        // Each stored override exactly once, also those behind one the pass removes.
        const std::vector<EncoderOption> stored = (this->*pass.settings).*pass.list;
        for (const EncoderOption& override : stored) {
            const EncoderOption* schema = (this->*pass.lookup)(override.key);
            // An override without a schema option or without values cannot be converted and stays
            // as stored.
            if (!schema || override.values.empty()) continue;
            // Starting from the schema's copy brings in its name, unit and choices. If no choice
            // matches the stored text, the schema's selection remains, so the setter sees the
            // default and drops the override.
            EncoderOption converted = *schema;
            ConvertOptionValue(converted, override.values.front());
            (this->*pass.store)(converted);
        }
    }
}

size_t StreamPreset::CollectOptions(std::vector<EncoderOption>& options) const {
    options.clear();
    if (const EncoderInfo* schema = FindEncoderSchema(AudioEncoderSchemas(), audio.encoder)) {
        // The key comes from this same schema, so the lookup falls back to at least this option
        // and its result can be dereferenced. Overrides with keys the schema lacks are not listed.
        for (const EncoderOption& option : schema->options) AppendKeyed(options, *GetAudioOption(option.key), "a:");
        if (const EncoderMode* mode = schema->FindMode(audio.mode)) {
            for (const EncoderOption& option : mode->options) {
                const EncoderOption* own = FindOptionByKey(audio.modeOptions, option.key);
                AppendKeyed(options, own ? *own : option, "a:");
            }
        }
    }
    DetectGpuEncoders();
    if (const EncoderInfo* schema = FindEncoderSchema(VideoEncoderSchemas(), video.encoder)) {
        for (const EncoderOption& option : schema->options) {
            const EncoderOption* own = FindOptionByKey(video.options, option.key);
            AppendKeyed(options, own ? *own : option, "v:");
        }
        if (const EncoderMode* mode = schema->FindMode(video.mode)) {
            for (const EncoderOption& option : mode->options)
                AppendKeyed(options, *GetVideoModeOption(option.key), "v:");
        }
    }
    return options.size();
}

void ConvertOptionValue(EncoderOption& target, const OptionValue& value) {
    // One value means a free field, several mean a choice; with no values the target stays
    // unchanged.
    if (target.values.size() == 1) {
        OptionValue& free = target.values.front();
        switch (free.kind) {
            case OptionValue::kText: free = value; break;
            case OptionValue::kFloat: free.SetFloat(FloatOf(value)); break;
            case OptionValue::kInt: free.SetInt(value.ToInt()); break;
            default: break;
        }
        return;
    }
    OptionValue stored = value;
    stored.ToString();
    // Choices are matched by text on copies, so the target's own values are not touched. With the
    // choices "cbr" and "vbr", a stored "vbr" sets the selection to 1.
    for (size_t i = 0; i < target.values.size(); ++i) {
        OptionValue choice = target.values[i];
        choice.ToString();
        if (choice.text == stored.text) {
            target.selected = i;
            return;
        }
    }
}
