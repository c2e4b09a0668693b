#pragma once
// How one broadcast is encoded: picture size, frame rate, and per medium the encoder, its mode
// and only those options that differ from the encoder's schema.
#include "broadcast/encoder_schemas.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct EncoderSettings {
    std::string encoder;                   // FFmpeg encoder name
    std::vector<EncoderOption> options;    // overrides of encoder-level options
    std::string mode;                      // rate-control mode; may be empty
    std::vector<EncoderOption> modeOptions;  // overrides of that mode's options

    // Equal names and option lists: same length, options pairwise equal in display name, key,
    // selected index, unit and values (OptionValue equality).
    bool operator==(const EncoderSettings& other) const;
    bool operator!=(const EncoderSettings& other) const { return !(*this == other); }
};

struct StreamPreset {
    // Empty name, size and rate 0, and a new UUID as SID (empty when none can be made).
    StreamPreset();
    StreamPreset(const char* name, const char* sid, std::pair<int32_t, int32_t> size, float frameRate,
                 const EncoderSettings& audio, const EncoderSettings& video);

    // Schema options for this preset's encoders and modes; null when encoder, mode or key is
    // unknown. The video lookups run DetectGpuEncoders first.
    const EncoderOption* FindAudioSchemaOption(std::string_view key) const;
    const EncoderOption* FindVideoSchemaOption(std::string_view key) const;
    const EncoderOption* FindAudioModeSchemaOption(std::string_view key) const;
    const EncoderOption* FindVideoModeSchemaOption(std::string_view key) const;

    // The preset's own override of that key, else the schema's option.
    const EncoderOption* GetAudioOption(std::string_view key) const;
    const EncoderOption* GetVideoModeOption(std::string_view key) const;

    // Store an option in one of the four override lists: an option at the schema default removes
    // the override of its key, any other replaces it or is appended; keys the schema does not
    // know are always stored.
    void SetAudioOption(const EncoderOption& option);
    void SetVideoOption(const EncoderOption& option);
    void SetAudioModeOption(const EncoderOption& option);
    void SetVideoModeOption(const EncoderOption& option);

    // Cleans overrides read from a file: each becomes the schema's kind (a choice an index, a
    // number an integer or float), defaults disappear, unknown keys stay.
    void Normalize();

    // Replaces the list with every effective option: audio encoder options, audio mode options,
    // video encoder options, video mode options, in schema order, keyed "a:"/"v:" + key.
    // Returns their number.
    size_t CollectOptions(std::vector<EncoderOption>& options) const;

    std::string name;
    std::string sid;
    int32_t width = 0;
    int32_t height = 0;
    float frameRate = 0.0f;
    EncoderSettings audio;
    EncoderSettings video;
};

// Puts a stored value into a copy of a schema option: a free value takes the value in the
// schema value's kind, a choice selects the first value with the same text (else keeps its
// selection).
void ConvertOptionValue(EncoderOption& target, const OptionValue& value);
