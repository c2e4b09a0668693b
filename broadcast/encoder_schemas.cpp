/*
 * Holds the tables of encoder settings, with their defaults, and the lookups over them. Small
 * helpers build option rows, the video builder joins shared and mode-specific rows into modes, and
 * two accessors keep the finished lists in function-local statics. Lookups return pointers into
 * those lists, so the vectors must keep their size and order. After construction, the code here
 * changes only the availability flags of the video list.
 */
#include "broadcast/encoder_schemas.h"

namespace {

// A hidden switch with a fixed text.
EncoderOption Switch(const char* key, const char* text) {
    return EncoderOption{"", key, 0, kUnitPlain, {OptionValue(text)}};
}

// Numeric counterpart of Switch: the value is stored as an integer and may carry a unit.
EncoderOption Hidden(const char* key, int32_t value, int32_t unit = kUnitPlain) {
    return NumberOption("", key, value, unit);
}

// A mode whose options begin with the rows every mode of that encoder shares.
EncoderMode Mode(const char* name, std::initializer_list<EncoderOption> shared,
                 std::initializer_list<EncoderOption> own) {
    EncoderMode mode{name, shared};
    // The rows are copied, so a mode keeps nothing of the caller's lists.
    mode.options.insert(mode.options.end(), own);
    return mode;
}

// The last argument of each choice is a zero-based index into its texts. Inserting or reordering
// texts therefore changes the default unless the index is adjusted with them.
std::vector<EncoderInfo> BuildVideoSchemas() {
    // Rows several modes share.
    const EncoderOption keyframe = NumberOption("Keyframe interval", "g", 2, kUnitSeconds);
    // Index 2 makes "high" the default.
    const EncoderOption profile = ChoiceOption("Profile", "profile", {"baseline", "main", "high"}, 2);
    // Index 2 makes "veryfast" the default.
    const EncoderOption x264Preset = ChoiceOption(
        "Preset", "preset", {"ultrafast", "superfast", "veryfast", "faster", "fast", "medium", "slow", "veryslow"}, 2);
    // Index 7, the last text, makes "zerolatency" the default.
    const EncoderOption x264Tune = ChoiceOption(
        "Tune", "tune", {"film", "animation", "grain", "stillimage", "psnr", "ssim", "fastdecode", "zerolatency"}, 7);
    // Index 2 makes "medium" the default; the same word sits at index 3 in the QSV list below.
    const EncoderOption nvencPreset = ChoiceOption(
        "Preset", "preset", {"default", "slow", "medium", "fast", "hp", "hq", "bd", "ll", "llhq", "llhp"}, 2);
    const EncoderOption qsvPreset =
        ChoiceOption("Preset", "preset", {"veryfast", "faster", "fast", "medium", "slow", "slower", "veryslow"}, 3);
    // Index 2 makes "lowlatency" the default.
    const EncoderOption amfUsage =
        ChoiceOption("Usage", "usage", {"transcoding", "ultralowlatency", "lowlatency", "webcam"}, 2);
    // AMF gets its own profile row because its choices leave out "baseline"; index 1 is "high"
    // here, where the common row needs 2.
    const EncoderOption amfProfile = ChoiceOption("Profile", "profile", {"main", "high"}, 1);
    const EncoderOption amfQuality = ChoiceOption("Quality", "quality", {"speed", "balanced", "quality"}, 1);
    // These are named lists, so their backing arrays live until the function returns and can serve
    // several Mode calls. The order here is the order of the rows at the head of each mode.
    const std::initializer_list<EncoderOption> x264 = {keyframe, x264Preset, profile, x264Tune};
    const std::initializer_list<EncoderOption> nvenc = {keyframe, nvencPreset, profile};
    const std::initializer_list<EncoderOption> qsv = {keyframe, qsvPreset, profile};
    const std::initializer_list<EncoderOption> amf = {keyframe, amfUsage, amfProfile, amfQuality};
    std::vector<EncoderInfo> schemas;
    // The third field is the availability flag. The software encoder starts as available, while
    // the three hardware encoders below start as false and wait for MarkEncoderAvailable.
    schemas.push_back({"Software H.264", "libx264", true,
                       {
                           Mode("CBR", x264,
                                {NumberOption("Bitrate", "b", 3500, kUnitKilobits),
                                 NumberOption("Buffer size", "bufsize", 5000, kUnitKibibytes),
                                 Hidden("maxrate", 0, kUnitKilobits), Hidden("minrate", 0, kUnitKilobits)}),
                           Mode("CRF", x264, {NumberOption("Rate factor", "crf", 23)}),
                           Mode("VBR", x264,
                                {NumberOption("Rate factor", "crf", 23),
                                 NumberOption("Buffer size", "bufsize", 5000, kUnitKibibytes)}),
                           Mode("ABR", x264,
                                {NumberOption("Bitrate", "b", 5000, kUnitKilobits),
                                 NumberOption("Buffer size", "bufsize", 5000, kUnitKibibytes)}),
                       },
                       {}});
    // The hidden "rc" text tells the encoder which rate control the CBR, CQP and VBR modes mean.
    // Lossless shares only the keyframe row, because it brings its own "preset" choice and the
    // common preset row would come first in a lookup by key.
    schemas.push_back({"Nvidia H.264", "h264_nvenc", false,
                       {
                           Mode("CBR", nvenc,
                                {NumberOption("Bitrate", "b", 5000, kUnitKilobits), Switch("cbr", "true"),
                                 Switch("rc", "cbr"), Hidden("maxrate", 0, kUnitKilobits),
                                 Hidden("minrate", 0, kUnitKilobits), Hidden("bufsize", 0, kUnitKilobits)}),
                           Mode("CQP", nvenc, {NumberOption("CQ level", "qp", 23), Switch("rc", "constqp")}),
                           Mode("VBR", nvenc,
                                {NumberOption("Bitrate", "b", 2000, kUnitKilobits),
                                 NumberOption("Max bitrate", "maxrate", 5000, kUnitKilobits),
                                 Hidden("bufsize", 0, kUnitKilobits), Switch("rc", "vbr")}),
                           Mode("Lossless", {keyframe},
                                {ChoiceOption("Preset", "preset", {"lossless", "losslesshp"}, 0), profile}),
                       },
                       {}});
    // No mode here has an "rc" row. The modes differ by which options are present, for example
    // "vcm" set to 1 for VCM or "look_ahead" set to 1 for LA.
    schemas.push_back({"Intel H.264", "h264_qsv", false,
                       {
                           Mode("CBR", qsv,
                                {NumberOption("Bitrate", "b", 5000, kUnitKilobits), Hidden("maxrate", 0, kUnitKilobits),
                                 Hidden("bufsize", 0, kUnitKilobits)}),
                           Mode("VCM", qsv, {NumberOption("Bitrate", "b", 5000, kUnitKilobits), Hidden("vcm", 1)}),
                           Mode("VBR", qsv,
                                {NumberOption("Bitrate", "b", 2000, kUnitKilobits),
                                 NumberOption("Max bitrate", "maxrate", 5000, kUnitKilobits),
                                 Hidden("bufsize", 0, kUnitKilobits)}),
                           Mode("AVBR", qsv,
                                {NumberOption("Bitrate", "b", 5000, kUnitKilobits), NumberOption("Accuracy", "avbr_accuracy", 500),
                                 NumberOption("Convergence", "avbr_convergence", 120), Hidden("bufsize", 0, kUnitKilobits)}),
                           Mode("LA", qsv,
                                {NumberOption("Bitrate", "b", 5000, kUnitKilobits), NumberOption("Depth", "look_ahead_depth", 15),
                                 Hidden("look_ahead", 1), Hidden("bufsize", 0, kUnitKilobits)}),
                           Mode("ICQ", qsv, {Hidden("global_quality", 1)}),
                           Mode("CQP", qsv, {NumberOption("CQ level", "q", 20), Hidden("global_quality", 1)}),
                           Mode("LA_ICQ", qsv,
                                {NumberOption("CQ level", "q", 20), NumberOption("Depth", "look_ahead_depth", 15),
                                 Hidden("global_quality", 1), Hidden("look_ahead", 1)}),
                       },
                       {}});
    // Each mode names its rate control in a hidden "rc" text. CQP takes separate quantisers for I,
    // P and B frames, all 23 by default.
    schemas.push_back({"AMD H.264", "h264_amf", false,
                       {
                           Mode("CBR", amf, {NumberOption("Bitrate", "b", 5000, kUnitKilobits), Switch("rc", "cbr")}),
                           Mode("CQP", amf,
                                {NumberOption("QP I", "qp_i", 23), NumberOption("QP P", "qp_p", 23), NumberOption("QP B", "qp_b", 23),
                                 Switch("rc", "cqp")}),
                           Mode("VBR Laltency", amf,
                                {NumberOption("Bitrate", "b", 2000, kUnitKilobits),
                                 NumberOption("Max bitrate", "maxrate", 5000, kUnitKilobits), Switch("rc", "vbr_latency")}),
                           Mode("VBR Peak", amf,
                                {NumberOption("Bitrate", "b", 2000, kUnitKilobits),
                                 NumberOption("Max bitrate", "maxrate", 5000, kUnitKilobits), Switch("rc", "vbr_peak")}),
                       },
                       {}});
    return schemas;
}

}  // namespace

// The index is not checked against the texts. One past the end gives an option whose Current() is
// null.
EncoderOption ChoiceOption(const char* name, const char* key, std::initializer_list<const char*> texts,
                           uint64_t selected) {
    EncoderOption option{name, key, selected, kUnitPlain, {}};
    for (const char* text : texts) option.values.emplace_back(text);
    return option;
}

// The single value sits at index 0, which is also the selected index, so Current() finds it at
// once.
EncoderOption NumberOption(const char* name, const char* key, int32_t value, int32_t unit) {
    return EncoderOption{name, key, 0, unit, {OptionValue(value)}};
}

// The comparison is made in 64 bits before the cast, so a huge index cannot be cut down to a valid
// one where size_t is narrower. An option without values gives null for every index.
const OptionValue* EncoderOption::Current() const {
    return selected < values.size() ? &values[static_cast<size_t>(selected)] : nullptr;
}

// Lets the caller change the selected value in place. The pointer is good only until the values
// vector is resized.
OptionValue* EncoderOption::Current() {
    return selected < values.size() ? &values[static_cast<size_t>(selected)] : nullptr;
}

// Comparison is exact, so "cbr" does not find "CBR". The result points into this object's own
// vector and must not outlive it.
const EncoderMode* EncoderInfo::FindMode(std::string_view name) const {
    for (const EncoderMode& mode : modes)
        if (mode.name == name) return &mode;
    return nullptr;
}

// The list is built on the first call, and C++ makes that construction happen once even with
// several threads. The reference is mutable so that the availability flags can be set.
std::vector<EncoderInfo>& VideoEncoderSchemas() {
    static std::vector<EncoderInfo> schemas = BuildVideoSchemas();
    return schemas;
}

// The audio entry has no modes; its one option, the bitrate, applies directly. The default of 128
// in kilobits becomes "128K" once the suffix is added.
const std::vector<EncoderInfo>& AudioEncoderSchemas() {
    static const std::vector<EncoderInfo> schemas = {
        {"Software AAC", "libfdk_aac", true, {}, {NumberOption("Bitrate", "b", 128, kUnitKilobits)}},
    };
    return schemas;
}

// Built before main so that no thread meets them half made.
[[maybe_unused]] static const bool kSchemasBuilt = (VideoEncoderSchemas(), AudioEncoderSchemas(), true);

// The pointer refers to an element of the list passed in, so that list must outlive it; a
// temporary list would leave it dangling.
const EncoderInfo* FindEncoderSchema(const std::vector<EncoderInfo>& schemas, std::string_view codecName) {
    for (const EncoderInfo& schema : schemas)
        if (schema.codecName == codecName) return &schema;
    return nullptr;
}

// Scans in list order and stops at the first match, so a duplicate key further down is not
// reached.
const EncoderOption* FindOptionByKey(const std::vector<EncoderOption>& options, std::string_view key) {
    for (const EncoderOption& option : options)
        if (option.key == key) return &option;
    return nullptr;
}

// An unknown name changes nothing, and repeating a call is harmless. The flag is atomic, so other
// threads may read it meanwhile.
void MarkEncoderAvailable(std::string_view codecName) {
    for (EncoderInfo& schema : VideoEncoderSchemas())
        if (schema.codecName == codecName) schema.available = true;
}

const char* UnitLabel(const EncoderOption& option) {
    switch (option.unit) {
        case kUnitKilobits: return "Kibit/sec";
        case kUnitMegabits: return "Mibit/sec";
        case kUnitKibibytes: return "KiB";
        case kUnitMebibytes: return "MiB";
        // The only label that depends on the value: 1 gives "sec" and the keyframe default of 2
        // gives "secs". An option without a current value also gets the plural.
        case kUnitSeconds: {
            const OptionValue* value = option.Current();
            return value && value->ToInt() == 1 ? "sec" : "secs";
        }
        default: return "";
    }
}

// Rates and sizes share suffixes: 3500 in kilobits and 3500 in kibibytes both become "3500K".
// Seconds fall to the default and get no suffix.
const char* UnitSuffix(int32_t unit) {
    switch (unit) {
        case kUnitKilobits:
        case kUnitKibibytes: return "K";
        case kUnitMegabits:
        case kUnitMebibytes: return "M";
        default: return "";
    }
}

// The row count is part of the type declared in the header. Extra rows fail to compile, while a
// missing one would leave a last row with a null label, so change both together.
const std::array<FrameRateRow, 10> FrameRateList = {{
    {"10", 10.0f},
    {"20", 20.0f},
    {"24 NTSC", 24.0f},
    {"25 PAL", 25.0f},
    {"29.97", 29.97f},
    {"30", 30.0f},
    {"48", 48.0f},
    {"50 PAL", 50.0f},
    {"59.94", 59.94f},
    {"60", 60.0f},
}};

// Rows run by width and then by height. The label repeats the size as text, so a changed row needs
// both the label and the numbers edited.
const std::array<ResolutionRow, 18> ResolutionList = {{
    {"640x360 (nHD)", 640, 360},
    {"800x600 (SVGA)", 800, 600},
    {"848x480", 848, 480},
    {"960x540", 960, 540},
    {"1024x576", 1024, 576},
    {"1024x768 (XGA)", 1024, 768},
    {"1280x720 (WXGA)", 1280, 720},
    {"1280x800 (WXGA)", 1280, 800},
    {"1280x1024 (SXGA)", 1280, 1024},
    {"1360x768 (HD)", 1360, 768},
    {"1440x900 (WXGA+)", 1440, 900},
    {"1600x900 (HD+)", 1600, 900},
    {"1680x1050 (WSXGA+)", 1680, 1050},
    {"1920x1080 (FHD)", 1920, 1080},
    {"1920x1200 (WUXGA)", 1920, 1200},
    {"2048x1152 (QWXGA)", 2048, 1152},
    {"2560x1440 (QHD)", 2560, 1440},
    {"3840x2160 (4K UHD)", 3840, 2160},
}};
