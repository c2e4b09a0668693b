#include "broadcast/preset_store.h"
#include "broadcast/stream_channel.h"

#include <gtest/gtest.h>

namespace {

EncoderOption Text(const char* key, const char* text) { return EncoderOption{"", key, 0, kUnitPlain, {OptionValue(text)}}; }

// A copy of the schema option with another current value.
EncoderOption Schema(const EncoderOption* schema, uint64_t selected) {
    EncoderOption option = *schema;
    option.selected = selected;
    return option;
}

EncoderOption Number(const EncoderOption* schema, int32_t value) {
    EncoderOption option = *schema;
    option.values.at(0).SetInt(value);
    return option;
}

std::vector<std::string> Keys(const std::vector<EncoderOption>& options) {
    std::vector<std::string> keys;
    for (const auto& option : options) keys.push_back(option.key);
    return keys;
}

StreamPreset UserPreset(const char* encoder, const char* mode) {
    return StreamPreset("Mine", "user-1", {1920, 1080}, 60.0f, EncoderSettings{"libfdk_aac", {}, "", {}},
                        EncoderSettings{encoder, {}, mode, {}});
}

}  // namespace

TEST(StreamPresets, BuiltInsInOrder) {
    CAutoLock lock(StreamPresetLock());
    const auto& presets = GetStreamPresets();
    ASSERT_GE(presets.size(), 5u);
    struct Row { const char* name; const char* sid; const char* encoder; } rows[] = {
        {"", "", nullptr},
        {"Hardware 720p30 :: Nvidia NVENC H.264", "-01", "h264_nvenc"},
        {"Hardware 720p30 :: AMD H.264", "-04", "h264_amf"},
        {"Hardware 720p30 :: Intel QSV H.264", "-02", "h264_qsv"},
        {"Software 720p30 ::  H.264", "-03", "libx264"},
    };
    for (size_t i = 0; i < 5; ++i) {
        const StreamPreset& p = presets[i];
        EXPECT_EQ(p.name, rows[i].name);
        EXPECT_EQ(p.sid, rows[i].sid);
        if (rows[i].encoder) {
            EXPECT_EQ(p.video.encoder, rows[i].encoder);
        }
        EXPECT_EQ(p.width, 1280);
        EXPECT_EQ(p.height, 720);
        EXPECT_EQ(p.frameRate, 30.0f);
        EXPECT_EQ(p.video.mode, "CBR");
        EXPECT_TRUE(p.video.options.empty());
        EXPECT_EQ(p.audio, (EncoderSettings{"libfdk_aac", {}, "", {}}));
    }
    EXPECT_EQ(presets[1].GetVideoModeOption("preset")->Current()->text, "hq");
    EXPECT_EQ(presets[2].GetVideoModeOption("usage")->Current()->text, "webcam");
    EXPECT_EQ(presets[3].video.modeOptions.at(1).Current()->kind, OptionValue::kInt);
    EXPECT_TRUE(presets[4].video.modeOptions.empty());
}

TEST(StreamPresets, NewPresetsGetAUuidAndDuplicateSidsAreRefused) {
    StreamPreset fresh;
    EXPECT_EQ(fresh.sid.size(), 36u);
    EXPECT_TRUE(fresh.name.empty());
    EXPECT_EQ(StreamPreset(fresh).sid, fresh.sid);

    size_t before = GetStreamPresets().size();
    EXPECT_EQ(AddStreamPreset(fresh), before + 1);
    EXPECT_EQ(AddStreamPreset(fresh), before + 1);
    StreamPreset automatic = GetStreamPresets()[0];
    automatic.name = "same empty SID";
    EXPECT_EQ(AddStreamPreset(automatic), before + 1);
    EXPECT_EQ(RemoveStreamPreset(before), before);
    EXPECT_EQ(GetStreamPresets().size(), before);
    EXPECT_EQ(RemoveStreamPreset(before + 10), before + 10);  // outside the list: nothing
    EXPECT_EQ(GetStreamPresets().size(), before);
}

TEST(StreamPresets, OverridesAtTheDefaultDisappear) {
    StreamPreset p = UserPreset("libx264", "CBR");
    const EncoderOption* preset = p.FindVideoModeSchemaOption("preset");
    const EncoderOption* bitrate = p.FindVideoModeSchemaOption("b");
    ASSERT_TRUE(preset && bitrate);

    p.SetVideoModeOption(Schema(preset, 5));     // "medium"
    p.SetVideoModeOption(Number(bitrate, 6000));
    EXPECT_EQ(Keys(p.video.modeOptions), (std::vector<std::string>{"preset", "b"}));
    EXPECT_EQ(p.GetVideoModeOption("preset")->Current()->text, "medium");
    p.SetVideoModeOption(Schema(preset, 2));     // back to the default: removed
    EXPECT_EQ(Keys(p.video.modeOptions), (std::vector<std::string>{"b"}));
    EXPECT_EQ(p.GetVideoModeOption("preset"), preset);
    p.SetVideoModeOption(Schema(preset, 0));     // set again: appended at the end
    EXPECT_EQ(Keys(p.video.modeOptions), (std::vector<std::string>{"b", "preset"}));

    // Values compare as the presets use them: the text "3500" is the integer default.
    EncoderOption asText = *bitrate;
    asText.values = {OptionValue("3500")};
    p.SetVideoModeOption(asText);
    EXPECT_EQ(Keys(p.video.modeOptions), (std::vector<std::string>{"preset"}));
    // An empty value is never the default; unknown keys are always stored.
    EncoderOption empty = *bitrate;
    empty.values = {OptionValue()};
    p.SetVideoModeOption(empty);
    p.SetVideoModeOption(Text("x264-params", "nal-hrd=cbr"));
    EXPECT_EQ(Keys(p.video.modeOptions), (std::vector<std::string>{"preset", "b", "x264-params"}));

    // Audio: the encoder-level bit rate.
    const EncoderOption* audioRate = p.FindAudioSchemaOption("b");
    ASSERT_NE(audioRate, nullptr);
    p.SetAudioOption(Number(audioRate, 160));
    EXPECT_EQ(p.GetAudioOption("b")->Current()->GetInt(), 160);
    p.SetAudioOption(Number(audioRate, 128));
    EXPECT_TRUE(p.audio.options.empty());
    EXPECT_EQ(p.GetAudioOption("b"), audioRate);
    EXPECT_EQ(p.FindAudioModeSchemaOption("b"), nullptr);
}

TEST(StreamPresets, EncoderSettingsEquality) {
    StreamPreset a = UserPreset("h264_qsv", "CBR");
    StreamPreset b = a;
    EXPECT_EQ(a.video, b.video);
    a.video.modeOptions.push_back(Text("b", "4000"));
    b.video.modeOptions.push_back(EncoderOption{"", "b", 0, kUnitPlain, {OptionValue(4000)}});
    EXPECT_EQ(a.video, b.video);  // text "4000" equals integer 4000
    b.video.modeOptions[0].values[0].SetFloat(4000.0f);
    EXPECT_NE(a.video, b.video);  // "4000" is not "4000.000000"
    b = a;
    b.video.mode = "VBR";
    EXPECT_NE(a.video, b.video);
}

TEST(StreamPresets, NormalizeTurnsStoredTextIntoSchemaValues) {
    StreamPreset p = UserPreset("h264_nvenc", "CBR");
    p.video.modeOptions = {Text("preset", "hq"), Text("rc", "cbr"), Text("b", "5000"), Text("g", "4"),
                           Text("custom", "1"), Text("profile", "high")};
    p.audio.options = {Text("b", "192")};
    p.Normalize();
    EXPECT_EQ(Keys(p.video.modeOptions), (std::vector<std::string>{"preset", "g", "custom"}));  // kept in place
    const EncoderOption* preset = p.GetVideoModeOption("preset");
    EXPECT_EQ(preset->selected, 5u);
    EXPECT_EQ(preset->values.size(), 10u);
    EXPECT_EQ(p.GetVideoModeOption("g")->Current()->kind, OptionValue::kInt);
    EXPECT_EQ(p.GetVideoModeOption("g")->Current()->GetInt(), 4);
    EXPECT_EQ(p.GetVideoModeOption("custom")->Current()->text, "1");
    EXPECT_EQ(p.GetAudioOption("b")->Current()->kind, OptionValue::kInt);
    EXPECT_EQ(p.GetAudioOption("b")->Current()->GetInt(), 192);

    // "hq" is the default of nothing here, but "medium" is NVENC's default: it goes.
    StreamPreset q = UserPreset("h264_nvenc", "CBR");
    q.video.modeOptions = {Text("preset", "medium"), Text("preset-unknown", "x")};
    q.Normalize();
    EXPECT_EQ(Keys(q.video.modeOptions), (std::vector<std::string>{"preset-unknown"}));

    // A value no choice has keeps the schema's selection, which is the default: removed.
    StreamPreset r = UserPreset("libx264", "CBR");
    r.video.modeOptions = {Text("tune", "no-such-tune")};
    r.Normalize();
    EXPECT_TRUE(r.video.modeOptions.empty());

    // Unknown encoder or mode: every override stays as stored.
    StreamPreset s = UserPreset("h264_vaapi", "CBR");
    s.video.modeOptions = {Text("b", "5000")};
    s.Normalize();
    EXPECT_EQ(Keys(s.video.modeOptions), (std::vector<std::string>{"b"}));
    EXPECT_EQ(s.video.modeOptions[0].Current()->kind, OptionValue::kText);
}

TEST(StreamPresets, ConvertOptionValueByTargetKind) {
    EncoderOption integer{"", "g", 0, kUnitSeconds, {OptionValue(2)}};
    ConvertOptionValue(integer, OptionValue(" 7 frames"));
    EXPECT_EQ(integer.values[0].kind, OptionValue::kInt);
    EXPECT_EQ(integer.values[0].text, "7");

    EncoderOption real{"", "r", 0, kUnitPlain, {}};
    real.values.emplace_back();
    real.values[0].SetFloat(1.0f);
    ConvertOptionValue(real, OptionValue("2.5"));
    EXPECT_EQ(real.values[0].text, "2.500000");
    ConvertOptionValue(real, OptionValue(3));
    EXPECT_EQ(real.values[0].GetFloat(), 3.0f);

    EncoderOption text = Text("rc", "cbr");
    ConvertOptionValue(text, OptionValue(12));
    EXPECT_EQ(text.values[0].kind, OptionValue::kInt);

    EncoderOption choice{"", "n", 1, kUnitPlain, {OptionValue("10"), OptionValue("20"), OptionValue("30")}};
    ConvertOptionValue(choice, OptionValue(30));
    EXPECT_EQ(choice.selected, 2u);
    ConvertOptionValue(choice, OptionValue("40"));
    EXPECT_EQ(choice.selected, 2u);

    EncoderOption none{"", "x", 0, kUnitPlain, {}};
    ConvertOptionValue(none, OptionValue("1"));
    EXPECT_TRUE(none.values.empty());
}

TEST(StreamPresets, CollectOptionsOfTheIntelBuiltIn) {
    CAutoLock lock(StreamPresetLock());
    const StreamPreset& intel = GetStreamPresets().at(3);
    std::vector<EncoderOption> options{Text("stale", "1")};
    ASSERT_EQ(intel.CollectOptions(options), 7u);
    EXPECT_EQ(Keys(options), (std::vector<std::string>{"a:b", "v:g", "v:preset", "v:profile", "v:b", "v:maxrate",
                                                       "v:bufsize"}));
    EXPECT_EQ(options[0].Current()->GetInt(), 128);
    EXPECT_EQ(options[1].Current()->GetInt(), 2);
    EXPECT_EQ(options[2].Current()->text, "veryfast");
    EXPECT_EQ(options[3].Current()->text, "high");
    EXPECT_EQ(options[4].Current()->GetInt(), 4000);
    EXPECT_EQ(options[4].unit, kUnitKilobits);
    EXPECT_EQ(options[4].displayName, "Bitrate");
    EXPECT_EQ(options[5].Current()->GetInt(), 0);
}

TEST(StreamPresets, CollectOptionsOfAUserPreset) {
    StreamPreset p = UserPreset("libx264", "CRF");
    p.SetVideoModeOption(Number(p.FindVideoModeSchemaOption("crf"), 18));
    p.video.modeOptions.push_back(Text("not-in-schema", "1"));
    p.SetAudioOption(Number(p.FindAudioSchemaOption("b"), 96));
    std::vector<EncoderOption> options;
    ASSERT_EQ(p.CollectOptions(options), 6u);
    EXPECT_EQ(Keys(options), (std::vector<std::string>{"a:b", "v:g", "v:preset", "v:profile", "v:tune", "v:crf"}));
    EXPECT_EQ(options[0].Current()->GetInt(), 96);
    EXPECT_EQ(options[5].Current()->GetInt(), 18);

    p.video.mode = "NoSuchMode";
    p.audio.encoder = "aac";
    EXPECT_EQ(p.CollectOptions(options), 0u);
    EXPECT_TRUE(options.empty());
}

TEST(StreamPresets, HardwareChoiceOrder) {
    struct Case { std::vector<bool> available; const char* chosen; } cases[] = {
        {{true, false, false, false}, ""},
        {{true, true, true, false}, "h264_nvenc"},       // NVIDIA and Intel
        {{true, false, true, true}, "h264_amf"},         // Intel and AMD
        {{true, true, true, true}, "h264_nvenc"},
        {{true, false, true, false}, "h264_qsv"},
        {{false, false, false, false}, ""},
    };
    for (const auto& c : cases) {
        std::vector<EncoderInfo> schemas = VideoEncoderSchemas();
        for (size_t i = 0; i < schemas.size(); ++i) schemas[i].available = c.available[i];
        EXPECT_EQ(ChooseHardwareEncoder(schemas), c.chosen);
    }
}

TEST(StreamPresets, RestreamPresetIsDefaultOrCustom) {
    StreamPreset copy = GetStreamPresets()[0];
    copy.name = "kept";
    SetRestreamPreset(copy);
    EXPECT_EQ(GetRestreamPreset().sid, "default");
    EXPECT_EQ(GetRestreamPreset().name, "kept");
    copy.frameRate = 25.0f;
    SetRestreamPreset(copy);
    EXPECT_EQ(GetRestreamPreset().sid, "custom");
    copy = GetStreamPresets()[0];
    copy.SetVideoModeOption(Number(copy.FindVideoModeSchemaOption("b"), 1234));
    SetRestreamPreset(copy);
    EXPECT_EQ(GetRestreamPreset().sid, "custom");

    // A SID that is neither: the restream preset starts over from the automatic preset.
    GetRestreamPreset().sid = "something";
    EXPECT_EQ(GetRestreamPreset().sid, "default");
    EXPECT_EQ(GetRestreamPreset().name, "");
    EXPECT_EQ(GetRestreamPreset().video, GetStreamPresets()[0].video);
}

TEST(StreamChannel, NamesTheRestreamPresetOnlyWhenItHasNoName) {
    StreamPreset unnamed = GetStreamPresets()[0];
    unnamed.name.clear();
    unnamed.frameRate = 50.0f;
    SetRestreamPreset(unnamed);
    StreamChannel first;
    EXPECT_EQ(GetRestreamPreset().name, "Restream");
    EXPECT_EQ(GetRestreamPreset().sid, "default");
    EXPECT_EQ(GetRestreamPreset().frameRate, 30.0f);

    unnamed.name = "Mine";
    SetRestreamPreset(unnamed);
    StreamChannel later;
    EXPECT_EQ(GetRestreamPreset().name, "Mine");
    EXPECT_EQ(GetRestreamPreset().sid, "custom");
}

TEST(StreamChannel, FindPresetBySidElseTheAutomaticPreset) {
    StreamPreset user = UserPreset("libx264", "CBR");
    user.sid = "find-me";
    AddStreamPreset(user);
    CAutoLock lock(StreamPresetLock());
    auto& presets = GetStreamPresets();
    StreamChannel channel;
    struct Case { const char* sid; const char* found; } cases[] = {
        {"", ""}, {"no-such", ""}, {"-02", "-02"}, {"find-me", "find-me"}, {"FIND-ME", ""}, {"-0", ""},
    };
    for (const auto& c : cases) {
        channel.preset = c.sid;
        StreamPreset* found = channel.FindPreset();
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->sid, c.found) << c.sid;
        EXPECT_GE(found, presets.data());  // a reference into the list, not a copy
        EXPECT_LT(found, presets.data() + presets.size());
    }
    RemoveStreamPreset(presets.size() - 1);
}
