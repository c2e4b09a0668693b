/*
 * Pins the built-in tables of video and audio encoders: their order, modes, option keys, default
 * values, unit labels, and the frame rate and resolution lists. The helpers reduce a mode or an
 * encoder to its names, so a whole row is compared in one step. The schema functions hand out one
 * table that lasts for the life of the process, and MarkEncoderAvailable changes it. The tests
 * that expect h264_nvenc to be unavailable therefore have to run before it is marked, and a second
 * pass in the same process starts with the mark already set.
 */
#include "broadcast/encoder_schemas.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

std::vector<std::string> ModeNames(const EncoderInfo& info) {
    std::vector<std::string> names;
    for (const auto& mode : info.modes) names.push_back(mode.name);
    return names;
}

std::vector<std::string> Keys(const EncoderMode& mode) {
    std::vector<std::string> keys;
    for (const auto& option : mode.options) keys.push_back(option.key);
    return keys;
}

}  // namespace

TEST(EncoderSchemas, VideoEncodersAndModesInOrder) {
    const auto& video = VideoEncoderSchemas();
    ASSERT_EQ(video.size(), 4u);
    // The flags are the state before anything is marked: libx264 starts out available, the three
    // hardware encoders do not.
    struct Row { const char* display; const char* codec; bool available; std::vector<std::string> modes; } rows[] = {
        {"Software H.264", "libx264", true, {"CBR", "CRF", "VBR", "ABR"}},
        {"Nvidia H.264", "h264_nvenc", false, {"CBR", "CQP", "VBR", "Lossless"}},
        {"Intel H.264", "h264_qsv", false, {"CBR", "VCM", "VBR", "AVBR", "LA", "ICQ", "CQP", "LA_ICQ"}},
        {"AMD H.264", "h264_amf", false, {"CBR", "CQP", "VBR Laltency", "VBR Peak"}},
    };
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(video[i].displayName, rows[i].display);
        EXPECT_EQ(video[i].codecName, rows[i].codec);
        EXPECT_EQ(static_cast<bool>(video[i].available), rows[i].available) << rows[i].codec;
        EXPECT_EQ(ModeNames(video[i]), rows[i].modes);
        // Video options hang on the modes, so the list at encoder level stays empty; the audio
        // encoder does the reverse.
        EXPECT_TRUE(video[i].options.empty());
    }
    // FindMode compares the whole name with its case and answers nullptr when nothing matches. The
    // spelling stored in the table is thus part of its contract: changing it would break lookups
    // by the present name.
    EXPECT_EQ(video[3].FindMode("VBR Latency"), nullptr);
    EXPECT_NE(video[3].FindMode("VBR Laltency"), nullptr);
    EXPECT_EQ(video[0].FindMode("cbr"), nullptr);

    // Placeholders for the bit rate come after "b"; shared rows first, with their defaults.
    const EncoderMode& x264Cbr = video[0].modes[0];
    EXPECT_EQ(Keys(x264Cbr), (std::vector<std::string>{"g", "preset", "profile", "tune", "b", "bufsize", "maxrate",
                                                       "minrate"}));
    EXPECT_EQ(x264Cbr.options[0].unit, kUnitSeconds);
    EXPECT_EQ(x264Cbr.options[1].Current()->text, "veryfast");
    EXPECT_EQ(x264Cbr.options[2].Current()->text, "high");
    EXPECT_EQ(x264Cbr.options[3].Current()->text, "zerolatency");
    // The kind tells which getter fits: the bit rate is a number read with GetInt, while presets,
    // profiles and tunes are read from text.
    EXPECT_EQ(x264Cbr.options[4].Current()->kind, OptionValue::kInt);
    EXPECT_EQ(x264Cbr.options[4].Current()->GetInt(), 3500);
    EXPECT_EQ(x264Cbr.options[5].unit, kUnitKibibytes);
    // An option may have a key and no display name, as maxrate does here.
    EXPECT_TRUE(x264Cbr.options[6].displayName.empty());
    EXPECT_EQ(Keys(video[1].modes[0]),
              (std::vector<std::string>{"g", "preset", "profile", "b", "cbr", "rc", "maxrate", "minrate", "bufsize"}));
    EXPECT_EQ(video[1].modes[0].options[1].Current()->text, "medium");
    // The value of "cbr" is the word "true" held as text, not a number or a flag.
    EXPECT_EQ(video[1].modes[0].options[4].Current()->text, "true");
    EXPECT_EQ(video[1].modes[0].options[4].Current()->kind, OptionValue::kText);
    // Lossless has just the three shared rows, since it adds no rate option of its own.
    EXPECT_EQ(Keys(video[1].modes[3]), (std::vector<std::string>{"g", "preset", "profile"}));
    EXPECT_EQ(video[2].modes[0].options[1].Current()->text, "medium");
    // Index 7 is LA_ICQ, the last of the eight modes in the row list above.
    EXPECT_EQ(Keys(video[2].modes[7]), (std::vector<std::string>{"g", "preset", "profile", "q", "look_ahead_depth",
                                                                 "global_quality", "look_ahead"}));
    EXPECT_EQ(Keys(video[3].modes[1]), (std::vector<std::string>{"g", "usage", "profile", "quality", "qp_i", "qp_p",
                                                                 "qp_b", "rc"}));
    EXPECT_EQ(video[3].modes[0].options[1].Current()->text, "lowlatency");
}

TEST(EncoderSchemas, AudioHasOneEncoderLevelOptionAndNoModes) {
    const auto& audio = AudioEncoderSchemas();
    ASSERT_EQ(audio.size(), 1u);
    EXPECT_EQ(audio[0].codecName, "libfdk_aac");
    EXPECT_EQ(audio[0].displayName, "Software AAC");
    EXPECT_TRUE(audio[0].available);
    EXPECT_TRUE(audio[0].modes.empty());
    // With no modes to search, a real mode name and the empty name both give nullptr.
    EXPECT_EQ(audio[0].FindMode("CBR"), nullptr);
    EXPECT_EQ(audio[0].FindMode(""), nullptr);
    ASSERT_EQ(audio[0].options.size(), 1u);
    EXPECT_EQ(audio[0].options[0].displayName, "Bitrate");
    EXPECT_EQ(audio[0].options[0].key, "b");
    EXPECT_EQ(audio[0].options[0].unit, kUnitKilobits);
    EXPECT_EQ(audio[0].options[0].Current()->GetInt(), 128);
}

TEST(EncoderSchemas, MarkEncoderAvailableMatchesExactly) {
    // Reads the table anew on each call, so a mark made between two calls shows up in the second.
    auto flags = [] {
        std::vector<bool> f;
        for (const auto& info : VideoEncoderSchemas()) f.push_back(info.available);
        return f;
    };
    // Near misses of "h264_nvenc": other case, a trailing blank, nothing, a mere prefix. "libx264"
    // does match, but its flag is already true, so the four flags stay as they were.
    for (const char* name : {"H264_NVENC", "h264_nvenc ", "", "h264", "libx264"}) {
        MarkEncoderAvailable(name);
        EXPECT_EQ(flags(), (std::vector<bool>{true, false, false, false})) << '"' << name << '"';
    }
    MarkEncoderAvailable("h264_nvenc");
    EXPECT_EQ(flags(), (std::vector<bool>{true, true, false, false}));
}

TEST(EncoderSchemas, UnitLabelsAndSuffixes) {
    // The label of seconds depends on the current value, 1 giving "sec" and 2 "secs", which is why
    // UnitLabel takes the option and UnitSuffix just the unit.
    EncoderOption interval{"Keyframe interval", "g", 0, kUnitSeconds, {OptionValue(1)}};
    EXPECT_STREQ(UnitLabel(interval), "sec");
    interval.values[0].SetInt(2);
    EXPECT_STREQ(UnitLabel(interval), "secs");
    // Kilobits and kibibytes share the suffix "K" and differ in their labels. Unit 5 has no row
    // and gives empty strings, not null pointers.
    struct Case { int32_t unit; const char* label; const char* suffix; } cases[] = {
        {kUnitPlain, "", ""}, {kUnitKilobits, "Kibit/sec", "K"}, {kUnitMegabits, "Mibit/sec", "M"},
        {kUnitKibibytes, "KiB", "K"}, {kUnitMebibytes, "MiB", "M"}, {5, "", ""},
    };
    for (const auto& c : cases) {
        EncoderOption option{"x", "x", 0, c.unit, {OptionValue(7)}};
        EXPECT_STREQ(UnitLabel(option), c.label) << c.unit;
        EXPECT_STREQ(UnitSuffix(c.unit), c.suffix) << c.unit;
    }
}

TEST(EncoderSchemas, RateAndResolutionListsReadBackFromTheirLabels) {
    EXPECT_STREQ(FrameRateList[2].label, "24 NTSC");
    EXPECT_EQ(FrameRateList[2].framesPerSecond, 24.0f);
    EXPECT_EQ(FrameRateList[4].framesPerSecond, 29.97f);
    // Scanning stops at the first character that is no part of the number, so "24 NTSC" reads as
    // 24. Exact comparison works because the text and the literal round to the same float. A new
    // label has to begin with its rate.
    for (const auto& row : FrameRateList) {
        float parsed = 0;
        ASSERT_EQ(std::sscanf(row.label, "%f", &parsed), 1);
        EXPECT_EQ(parsed, row.framesPerSecond) << row.label;
    }
    EXPECT_STREQ(ResolutionList.front().label, "640x360 (nHD)");
    EXPECT_STREQ(ResolutionList.back().label, "3840x2160 (4K UHD)");
    // Both numbers must lead the label as "640x360"; the name in brackets after them is not
    // scanned.
    for (const auto& row : ResolutionList) {
        unsigned w = 0, h = 0;
        ASSERT_EQ(std::sscanf(row.label, "%ux%u", &w, &h), 2);
        EXPECT_EQ(static_cast<int32_t>(w), row.width) << row.label;
        EXPECT_EQ(static_cast<int32_t>(h), row.height) << row.label;
    }
}
