/*
 * Checks how stream presets travel between the process-wide preset store and the XML of a project
 * file. Most tests build presets with small helpers, write them through a CXmlFile into a scratch
 * document, then compare the text or read it back. The reader's own rules are tested on XML typed
 * into the test. The fixture reads the store under its lock and hands out copies, and its base
 * class trims the store to the built-in presets before and after a test, so what one test adds is
 * not seen by the next.
 */
#include "project/preset_elements.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "broadcast/preset_store.h"
#include "project/xml_file.h"
#include "project/xml_node.h"
#include "preset_store_fixture.h"
#include "test_support.h"

using kestrava::CXmlFile;
using kestrava::CXmlNode;

namespace {

constexpr size_t kBuiltIns = kvtest::kBuiltInPresets;
// Count looks for these texts exactly as written, so the differences in capitals and wording
// between the load and the save warning matter.
constexpr const char* kLoadWarning = "WARNING: Presets having the same SID found in project file being loaded.";
constexpr const char* kSaveWarning = "WARNING: presets having same SID found while saving the project";

EncoderSettings Aac() { return EncoderSettings{"libfdk_aac", {}, "", {}}; }
EncoderSettings X264(const char* mode) { return EncoderSettings{"libx264", {}, mode, {}}; }
// The 0 is the index of the selected value, which picks the only entry in the list.
EncoderOption TextOption(const char* key, const char* text) {
    return EncoderOption{"", key, 0, kUnitPlain, {OptionValue(text)}};
}

// A schema option (found by `find`) with another current value, as a dialog stores it.
EncoderOption Chosen(const EncoderOption* schema, const char* text) {
    // Works on a copy, so the schema keeps its own current value. The pointer must not be null:
    // the key has to exist in the schema the caller searched. A text that matches none of the
    // values leaves the selection as it was.
    EncoderOption option = *schema;
    for (size_t i = 0; i < option.values.size(); ++i)
        if (option.values[i].text == text) option.selected = i;
    return option;
}
EncoderOption Number(const EncoderOption* schema, int32_t value) {
    EncoderOption option = *schema;
    // An option without values makes at() throw instead of writing outside the list.
    option.values.at(0).SetInt(value);
    return option;
}

// Rate control, encoder options on both media and an option no schema knows.
StreamPreset StudioPreset() {
    // The ampersand and the quotes in the name force escaping in the written attribute, and 29.97
    // has no exact float form, so a round trip of this preset tests both.
    StreamPreset preset("Studio 1080p & \"more\"", "user-a", {1920, 1080}, 29.97f, Aac(), X264("CBR"));
    preset.SetAudioOption(Number(preset.FindAudioSchemaOption("b"), 160));
    preset.SetVideoModeOption(Chosen(preset.FindVideoModeSchemaOption("preset"), "slow"));
    preset.SetVideoModeOption(Number(preset.FindVideoModeSchemaOption("b"), 6000));
    preset.SetVideoOption(TextOption("x264-params", "keyint=60:scenecut=0"));
    return preset;
}

// No options and no modes at all.
StreamPreset PlainPreset() { return StreamPreset("Plain", "user-b", {1280, 720}, 25.0f, Aac(), X264("")); }

StreamPreset CustomRestream() {
    // This sid does not survive the file: the restream preset comes back with the sid "custom",
    // which is why the golden test changes the expected preset before comparing.
    StreamPreset preset("Restream", "anything", {1920, 1080}, 60.0f, Aac(), X264("CBR"));
    preset.SetVideoModeOption(Number(preset.FindVideoModeSchemaOption("b"), 8000));
    return preset;
}

// Frame rates are compared exactly. That holds after a round trip because the six written decimals
// are close enough: 29.969999 parses to the same float as 29.97f, whose neighbours are about
// 0.000002 away.
void ExpectSamePreset(const StreamPreset& a, const StreamPreset& b) {
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.sid, b.sid);
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    EXPECT_EQ(a.frameRate, b.frameRate);
    EXPECT_TRUE(a.audio == b.audio) << a.name;
    EXPECT_TRUE(a.video == b.video) << a.name;
}

// Access to the store and to scratch documents for the tests below. What a Write body writes ends
// up inside a project root element.
class PresetElementsTest : public kvtest::PresetStoreTest {
protected:
    static std::vector<StreamPreset> StorePresets() {
        // The result is copied before the lock is released, so a test can keep using the list
        // without holding the lock.
        CAutoLock lock(StreamPresetLock());
        return GetStreamPresets();
    }
    static StreamPreset Restream() {
        CAutoLock lock(StreamPresetLock());
        return GetRestreamPreset();
    }

    std::string Write(const std::function<void(CXmlFile&)>& body) {
        return kvtest::WriteProjectDocument(dir_ / "presets.xml", body);
    }
    std::string WriteStore() {
        // The list is written before the restream preset, and each is fetched under its own short
        // lock.
        return Write([](CXmlFile& file) { file.WritePresets(StorePresets()).WritePreset(Restream()); });
    }
    // The presets a file's "presets" holds; the root is kept for further readers.
    std::vector<StreamPreset> Read(const std::string& document, CXmlNode& root) {
        kvtest::ReadDocument(dir_ / "presets.xml", document, root);
        std::vector<StreamPreset> presets(1);  // stale content is dropped
        kestrava::ReadPresetsElement(&root, presets);
        return presets;
    }
    std::vector<StreamPreset> ReadBody(const std::string& body) {
        CXmlNode root;
        return Read("<project>" + body + "</project>", root);
    }
    // Counts occurrences, not log lines. Each search starts one character after the last hit, so
    // two hits on one line count twice.
    size_t Count(const std::string& line) const {
        const std::string log = LogSinceStart();
        size_t n = 0;
        for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++n;
        return n;
    }
};

}  // namespace

TEST_F(PresetElementsTest, GoldenStoreWritesByteForByteAndReadsBackEqual) {
    AddStreamPreset(StudioPreset());
    AddStreamPreset(PlainPreset());
    SetRestreamPreset(CustomRestream());
    const std::string text = WriteStore();
    // A byte comparison also pins attribute order, indentation and escaping. A deliberate change
    // of the format needs a new golden file.
    EXPECT_EQ(text, kvtest::ReadFile(kvtest::SourceDir() / "tests/fixtures/project/stream_presets_golden.xml"));

    // Puts the automatic restream preset back, so the custom one checked at the end can only have
    // come from the document.
    ResetStore();
    CXmlNode root;
    const std::vector<StreamPreset> back = Read(text, root);
    ASSERT_EQ(back.size(), 2u);
    ExpectSamePreset(back[0], StudioPreset());
    ExpectSamePreset(back[1], PlainPreset());
    EXPECT_EQ(back[0].audio.encoder, "libfdk_aac");  // kept as stored, whatever opens it
    // This reader returns nothing and puts its result into the store, so the check has to fetch it
    // from there.
    kestrava::ReadRestreamPresetElement(&root);
    StreamPreset expected = CustomRestream();
    expected.sid = "custom";
    ExpectSamePreset(Restream(), expected);
}

TEST_F(PresetElementsTest, NumbersAreWrittenTheSameUnderADecimalCommaLocale) {
    AddStreamPreset(StudioPreset());
    // Written before the locale changes, so it serves as the reference made with a decimal point.
    const std::string expected = WriteStore();
    kvtest::DecimalCommaLocale german(dir_);
    if (!german.Active()) GTEST_SKIP() << "no de_DE locale";
    EXPECT_EQ(WriteStore(), expected);
    // The float nearest to 29.97 lies slightly below it, at about 29.9699993, which gives
    // 29.969999 with six decimals.
    EXPECT_NE(expected.find("fps=\"29.969999\""), std::string::npos);
    CXmlNode root;
    // The comma locale is still active here, so reading is tested too. A parser that followed the
    // locale would stop at the point and return 29.
    const std::vector<StreamPreset> back = Read(expected, root);
    ASSERT_EQ(back.size(), 1u);
    ExpectSamePreset(back[0], StudioPreset());
}

TEST_F(PresetElementsTest, WhatIsLeftOutOfTheFile) {
    // Only built-ins: an empty element; no list at all: nothing.
    EXPECT_NE(WriteStore().find("<project>\n  <presets></presets>\n</project>"), std::string::npos);
    EXPECT_EQ(Write([](CXmlFile& file) { file.WritePresets({}); }).find("presets"), std::string::npos);
    // The restream preset equal to the automatic one, and empty option lists and modes.
    StreamPreset modeless("M", "m", {640, 360}, 30.0f, Aac(), X264(""));
    modeless.video.modeOptions.push_back(TextOption("b", "1"));  // no mode name: no "rc" at all
    const std::string text = Write([&](CXmlFile& file) { file.WritePreset(Restream()).WritePreset(modeless); });
    // An empty option list gives no "props" element, and the mode option added above must leave no
    // trace because its mode has no name.
    EXPECT_NE(text.find("<preset name=\"M\" sid=\"m\">\n    <audio enc=\"libfdk_aac\"></audio>\n"
                        "    <video enc=\"libx264\" w=\"640\" h=\"360\" fps=\"30.000000\"></video>\n  </preset>"),
              std::string::npos);
    EXPECT_EQ(text.find("Restream"), std::string::npos);
}

TEST_F(PresetElementsTest, RatesAndValuesAreWrittenInTheirFixedForms) {
    struct Rate {
        float fps;
        const char* text;
    };
    // The texts are the float's real value rounded to six decimals, not the number in the source.
    // 59.94f is about 59.9399986 and gives 59.939999, while 23.976f is about 23.9759998 and rounds
    // up to 23.976000.
    for (const Rate& r : {Rate{29.97f, "29.969999"}, Rate{25.0f, "25.000000"}, Rate{30.0f, "30.000000"},
                          Rate{59.94f, "59.939999"}, Rate{23.976f, "23.976000"}, Rate{0.0f, "0.000000"}}) {
        StreamPreset preset("R", "r", {-1, 720}, r.fps, Aac(), X264(""));
        const std::string text = Write([&](CXmlFile& file) { file.WritePreset(preset); });
        // Sizes are written as unsigned 32-bit numbers, so a width of -1 becomes 4294967295. The
        // reader rejects that number as out of range, so a negative size does not survive a round
        // trip.
        EXPECT_NE(text.find(std::string("w=\"4294967295\" h=\"720\" fps=\"") + r.text + "\""), std::string::npos)
            << r.text;
    }
    OptionValue real;
    real.SetFloat(0.5f);
    real.text = "stale";  // refreshed from the number when written
    struct Prop {
        EncoderOption option;
        const char* written;
    };
    // The text written is that of the selected value: index 1 of "lo" and "hi" gives "hi". Index 5
    // in a list of one value gives an empty text instead of an error.
    const Prop props[] = {
        {EncoderOption{"", "q", 0, kUnitPlain, {real}}, "<prop par=\"q\" val=\"0.500000\"></prop>"},
        {EncoderOption{"", "b", 0, kUnitPlain, {OptionValue(-42)}}, "<prop par=\"b\" val=\"-42\"></prop>"},
        {TextOption("x", "a<b"), "<prop par=\"x\" val=\"a&lt;b\"></prop>"},
        {EncoderOption{"", "e", 0, kUnitPlain, {OptionValue()}}, "<prop par=\"e\" val=\"\"></prop>"},
        {EncoderOption{"", "c", 1, kUnitPlain, {OptionValue("lo"), OptionValue("hi")}},
         "<prop par=\"c\" val=\"hi\"></prop>"},
        {EncoderOption{"", "none", 5, kUnitPlain, {OptionValue("lo")}}, "<prop par=\"none\" val=\"\"></prop>"},
    };
    for (const Prop& p : props) {
        const std::string text = Write([&](CXmlFile& file) { file.WriteProp(p.option); });
        EXPECT_NE(text.find(p.written), std::string::npos) << p.written;
    }
}

TEST_F(PresetElementsTest, RepeatedSidsKeepTheFirstWithOneWarningEach) {
    StreamPreset first = PlainPreset();
    StreamPreset second = StudioPreset();
    second.sid = first.sid;
    std::vector<StreamPreset> list = StorePresets();
    // Three presets now share one sid. The first is kept and the other two cost one warning each,
    // even though they are equal to each other.
    list.insert(list.end(), {first, second, second});
    const std::string text = Write([&](CXmlFile& file) { file.WritePresets(list); });
    EXPECT_EQ(Count(kSaveWarning), 2u);
    EXPECT_EQ(text.find("Studio"), std::string::npos);

    // Four elements give three presets. The second "s" is dropped with a warning, but the two
    // presets without a sid do not count as repeats of each other.
    const std::vector<StreamPreset> back = ReadBody(
        "<presets><preset name=\"one\" sid=\"s\"/><preset name=\"two\" sid=\"s\"/>"
        "<preset name=\"no sid\"/><preset name=\"no sid either\"/></presets>");
    EXPECT_EQ(Count(kLoadWarning), 1u);
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[0].name, "one");
    EXPECT_EQ(back[1].sid.size(), 36u);  // a new UUID: never a repeat
    EXPECT_NE(back[1].sid, back[2].sid);
}

TEST_F(PresetElementsTest, ReaderRulesForChildrenAndOptions) {
    // The list is found even below another element, and only the first one is read: the nested
    // list wins over the later direct child of the root.
    const std::vector<StreamPreset> back = ReadBody(
        "<other><presets>"
        "<preset name=\"A\" sid=\"a\" extra=\"x\"><audio enc=\"libfdk_aac\"><props>"
        "<prop par=\"b\" val=\"192\"/><prop par=\"keep\"/><prop val=\"no key\"/><prop par=\"\" val=\"1\"/>"
        "<Prop par=\"case\" val=\"1\"/><note par=\"n\" val=\"1\"/><prop par=\"x-flag\" val=\"\"/>"
        "</props></audio>"
        "<video enc=\"libx264\" w=\" 1920\" h=\"1080px\" fps=\"29.97\">"
        "<rc name=\"CBR\"><props><prop par=\"b\" val=\"4500\"/></props></rc>"
        "<props><prop par=\"late\" val=\"1\"/></props></video>"
        "<video><props><prop par=\"again\" val=\"2\"/></props></video></preset>"
        "<stray/>"
        "<preset name=\"B\" sid=\"b\"><Video enc=\"wrong case\"/>"
        "<video enc=\"h264_nvenc\"><rc name=\"CBR\"><prop par=\"not in props\" val=\"1\"/></rc></video></preset>"
        "</presets></other><presets><preset sid=\"second list\"/></presets>");
    ASSERT_EQ(back.size(), 2u);
    const StreamPreset& a = back[0];
    // Two of the seven entries survive. A missing "val", a missing or empty "par", and an element
    // name other than lower-case "prop" each drop the entry, while an empty "val" is kept.
    ASSERT_EQ(a.audio.options.size(), 2u);
    EXPECT_EQ(a.audio.options[0].key, "b");
    EXPECT_EQ(a.audio.options[0].Current()->kind, OptionValue::kInt);  // normalised by the schema
    EXPECT_EQ(a.audio.options[1].key, "x-flag");
    EXPECT_EQ(a.audio.options[1].Current()->text, "");
    // Numbers are read as std::stoi does it, skipping leading blanks and stopping at the first
    // character that is not a digit, so " 1920" and "1080px" both pass. The second "video" element
    // has no sizes and does not clear these.
    EXPECT_EQ(a.width, 1920);
    EXPECT_EQ(a.height, 1080);
    EXPECT_EQ(a.frameRate, 29.97f);
    EXPECT_EQ(a.video.mode, "CBR");
    ASSERT_EQ(a.video.modeOptions.size(), 1u);
    EXPECT_EQ(a.video.modeOptions[0].Current()->GetInt(), 4500);
    // "props" after "rc" is not read; a repeated "video" appends its options.
    ASSERT_EQ(a.video.options.size(), 1u);
    EXPECT_EQ(a.video.options[0].key, "again");
    const StreamPreset& b = back[1];
    EXPECT_EQ(b.video.encoder, "h264_nvenc");
    EXPECT_EQ(b.video.mode, "CBR");
    // A "prop" directly below "rc" is ignored, as options are read only from a "props" element.
    EXPECT_TRUE(b.video.modeOptions.empty());
    // The "video" element that was read has neither size nor rate, and missing attributes give
    // zero without an error.
    EXPECT_EQ(b.width, 0);
    EXPECT_EQ(b.frameRate, 0.0f);
}

TEST_F(PresetElementsTest, StoredChoiceComesBackAsAChoice) {
    const std::vector<StreamPreset> back = ReadBody(
        "<presets><preset name=\"N\" sid=\"n\"><video enc=\"h264_nvenc\"><rc name=\"CBR\"><props>"
        "<prop par=\"preset\" val=\"hq\"/><prop par=\"profile\" val=\"high\"/></props></rc></video></preset></presets>");
    ASSERT_EQ(back.size(), 1u);
    // "high" is the schema's default and disappears; "hq" becomes the sixth choice again.
    ASSERT_EQ(back[0].video.modeOptions.size(), 1u);
    const EncoderOption& preset = back[0].video.modeOptions[0];
    EXPECT_EQ(preset.key, "preset");
    // The file holds only the key and the chosen text. The display name and the ten choices come
    // from the encoder's schema.
    EXPECT_EQ(preset.displayName, "Preset");
    EXPECT_EQ(preset.values.size(), 10u);
    EXPECT_EQ(preset.selected, 5u);
    EXPECT_EQ(preset.Current()->text, "hq");
}

TEST_F(PresetElementsTest, NumbersThatDoNotParseEndTheLoadWithTheStandardTexts) {
    struct Case {
        const char* attribute;
        const char* message;
        bool range;
    };
    // The flag tells which exception is due. Both large integers exceed 2147483647, and 1e39
    // exceeds the largest float, about 3.4e38. Standard libraries differ in the texts they give
    // these errors, so a change of parser can break the string checks.
    const Case cases[] = {
        {"w=\"wide\"", "invalid stoi argument", false},
        {"h=\"99999999999\"", "stoi argument out of range", true},
        {"w=\"4294967295\"", "stoi argument out of range", true},
        {"fps=\"fast\"", "invalid stof argument", false},
        {"fps=\"\"", "invalid stof argument", false},
        {"fps=\"1e39\"", "stof argument out of range", true},
    };
    for (const Case& c : cases) {
        const std::string body =
            std::string("<presets><preset sid=\"x\"><video ") + c.attribute + "/></preset></presets>";
        try {
            ReadBody(body);
            ADD_FAILURE() << "no error for " << c.attribute;
        } catch (const std::out_of_range& e) {
            EXPECT_TRUE(c.range) << c.attribute;
            EXPECT_STREQ(e.what(), c.message) << c.attribute;
        } catch (const std::invalid_argument& e) {
            // Neither exception type derives from the other, so the order of the two handlers does
            // not matter. Another exception type would escape and fail the test.
            EXPECT_FALSE(c.range) << c.attribute;
            EXPECT_STREQ(e.what(), c.message) << c.attribute;
        }
    }
}

TEST_F(PresetElementsTest, RestreamPresetComesOnlyFromTheFirstDirectPresetChild) {
    const std::string custom = "<preset name=\"Restream\" sid=\"custom\"><video enc=\"libx264\" w=\"800\" h=\"600\" "
                               "fps=\"30\"></video></preset>";
    struct Case {
        std::string document;
        bool taken;
    };
    // The preset must be a direct child of a "project" root, the first "preset" there, and have
    // the sid "custom". The fourth case fails because another preset comes first, and the search
    // does not go on to the next one.
    const Case cases[] = {
        {"<project>" + custom + "</project>", true},
        {"<project><streams/><recents/>" + custom + "</project>", true},
        {"<project><presets>" + custom + "</presets></project>", false},
        {"<project><preset name=\"Other\" sid=\"custom\"/>" + custom + "</project>", false},
        {"<project><preset name=\"Restream\" sid=\"default\"><video w=\"800\"/></preset></project>", false},
        {"<options>" + custom + "</options>", false},
    };
    for (const Case& c : cases) {
        // Without this, a preset taken in one round would still be in the store when the next case
        // expects the automatic one.
        ResetStore();
        CXmlNode root;
        kvtest::ReadDocument(dir_ / "restream.xml", c.document, root);
        kestrava::ReadRestreamPresetElement(&root);
        const StreamPreset restream = Restream();
        EXPECT_EQ(restream.width == 800, c.taken) << c.document;
        EXPECT_EQ(restream.sid, c.taken ? "custom" : "default") << c.document;
        EXPECT_EQ(restream.name, "Restream");
    }
}
