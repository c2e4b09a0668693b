#pragma once
// What every encoder the broadcaster can use takes: per encoder its rate-control modes and
// FFmpeg options with their defaults and units. Built once; afterwards only the available flags
// of the hardware encoders change (set by DetectGpuEncoders). Names, mode names and keys are
// compared exactly.
#include "base/option_value.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

// Units of an option's value.
enum EncoderUnit : int32_t {
    kUnitPlain = 0,
    kUnitKilobits = 2,  // kbit/s, "K" appended for the encoder
    kUnitMegabits = 3,  // Mbit/s, "M" appended
    kUnitKibibytes = 6,
    kUnitMebibytes = 7,
    kUnitSeconds = 9,  // keyframe interval, turned into frames for the encoder
};

struct EncoderOption {
    std::string displayName;  // empty: not shown, but passed to the encoder like any other
    std::string key;          // FFmpeg option name
    uint64_t selected = 0;    // index of the current (in a schema: default) value
    int32_t unit = kUnitPlain;
    // One value: a free value. Two or more: a choice among texts.
    std::vector<OptionValue> values;

    // The value at the selected index; null when the index lies outside the values.
    const OptionValue* Current() const;
    OptionValue* Current();
};

struct EncoderMode {
    std::string name;  // shown, and stored in presets ("CBR")
    std::vector<EncoderOption> options;
};

// A flag other threads may read while the GPU detection sets it.
class AvailableFlag {
public:
    AvailableFlag(bool value = false) : value_(value) {}
    AvailableFlag(const AvailableFlag& other) : value_(other.value_.load()) {}
    AvailableFlag& operator=(const AvailableFlag& other) {
        value_ = other.value_.load();
        return *this;
    }
    AvailableFlag& operator=(bool value) {
        value_ = value;
        return *this;
    }
    operator bool() const { return value_.load(); }

private:
    std::atomic<bool> value_;
};

struct EncoderInfo {
    std::string displayName;  // "Software H.264"
    std::string codecName;    // "libx264"
    AvailableFlag available;
    std::vector<EncoderMode> modes;
    std::vector<EncoderOption> options;  // apply whatever the mode

    const EncoderMode* FindMode(std::string_view name) const;
};

// "libx264", "h264_nvenc", "h264_qsv", "h264_amf", in this order; never resized or reordered.
std::vector<EncoderInfo>& VideoEncoderSchemas();
// One entry: "libfdk_aac" (the stored name; the engine opens FFmpeg's own AAC encoder for it).
const std::vector<EncoderInfo>& AudioEncoderSchemas();

// A choice among texts with the value at `selected` current.
EncoderOption ChoiceOption(const char* name, const char* key, std::initializer_list<const char*> texts,
                           uint64_t selected);
// A free integer value; hidden when the name is empty.
EncoderOption NumberOption(const char* name, const char* key, int32_t value, int32_t unit = kUnitPlain);

// The schema of that codec name in the list, or null.
const EncoderInfo* FindEncoderSchema(const std::vector<EncoderInfo>& schemas, std::string_view codecName);
// The option of that key in the list, or null.
const EncoderOption* FindOptionByKey(const std::vector<EncoderOption>& options, std::string_view key);

// Sets the available flag of every video schema whose codec name is exactly this one.
void MarkEncoderAvailable(std::string_view codecName);

// The label shown after a one-value option ("Kibit/sec", "secs", ...); empty for plain values.
const char* UnitLabel(const EncoderOption& option);
// What is appended to the value for the encoder: "K", "M" or nothing.
const char* UnitSuffix(int32_t unit);

struct FrameRateRow {
    const char* label;  // begins with the rate it stands for
    float framesPerSecond;
};
struct ResolutionRow {
    const char* label;  // begins with "<width>x<height>"
    int32_t width;
    int32_t height;
};

// The rates and sizes the preset dialogs offer, in their order.
extern const std::array<FrameRateRow, 10> FrameRateList;
extern const std::array<ResolutionRow, 18> ResolutionList;
