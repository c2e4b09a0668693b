// The rules of the scene, canvas, effect and source elements, case by case.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <stdexcept>

#include "audio/audio_context.h"
#include "project/project.h"
#include "scene_fakes.h"
#include "scene_file_support.h"
#include "test_support.h"

using kestrava::EffectPropertyRecord;
using kestrava::EffectRecord;

namespace {

// Effect properties keep float values as raw bits in an int32_t, so expected floats have to go
// through this before they are compared. 1.0f becomes 0x3F800000, while 0.0f becomes plain 0,
// which is why a float default of 0 can be written as the integer 0.
int32_t FloatBits(float value) { return std::bit_cast<int32_t>(value); }

// Each test writes a small project document, loads it into project_ and then looks at two places:
// the log of the scene's fake video context for canvas and effects, and pendingSources for the
// source records. Cases in a loop reuse one fixture, so each load replaces the scenes of the load
// before.
class SceneElementsTest : public kvtest::ScratchTest {
protected:
    std::string File() const { return (dir_ / "p.xml").string(); }
    static std::string Document(const std::string& body) {
        return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<project name=\"T\" ver=\"1.4\">" + body + "</project>\n";
    }
    // A scene holding the given video sources and audio sources.
    static std::string Scene(const std::string& videoSources, const std::string& audioSources = "") {
        return "<scene name=\"S\"><vcontext><canvas></canvas><sources>" + videoSources +
               "</sources></vcontext><acontext><sources>" + audioSources + "</sources></acontext></scene>";
    }
    // Loads the body; the project's scenes' fakes are the last ones made.
    void Load(const std::string& body) {
        // Every call overwrites the same path, so a test has to read what it needs from the file
        // before the next load.
        kvtest::WriteFile(File(), Document(body));
        // A failed ASSERT here leaves only this helper. The calling test carries on, so its next
        // expectations may then fail as well.
        ASSERT_TRUE(project_.Load(File()));
    }
    // The factory appends one log per context and old logs stay in the list, so the current scenes
    // own its tail. With 3 logs and 2 scenes, scene 1 is entry 3 - 2 + 1 = 2. This holds only
    // while project_ is the last to have made contexts; another CProject built after the load
    // would shift the tail.
    const kvtest::VideoCalls& Video(size_t scene) const {
        return *fakes_.videos.at(fakes_.videos.size() - project_.scenes.size() + scene);
    }
    // Asking for a scene without an entry inserts an empty list, so a scene without records reads
    // as size 0. It also means that a test for an empty pendingSources must not call this first.
    const std::vector<SourceDesc>& Pending(int32_t scene) { return project_.pendingSources[scene]; }

    // Declared before project_ because the project already makes a scene when it is constructed,
    // and that needs the video factory and the audio backend in place. Members are destroyed in
    // reverse, so the project also goes before the fakes are uninstalled.
    kvtest::SceneFakes fakes_;
    platform::sys::ManualClock clock_{int64_t{1000} * 1000000};
    CProject project_{clock_};
};

// One effect with a property of each kind the rules tell apart.
kestrava::CanvasRecord EffectCanvas() {
    kestrava::CanvasRecord canvas;
    // Without this flag the fake's editEffects returns false before it runs the edit, and no
    // effect setting would reach the canvas.
    canvas.hasEffects = true;
    EffectRecord& effect = canvas.effects.emplace_back();
    effect.name = "Fx";
    // The order of the add calls below matters: the cases pick properties by index, from int0 at 0
    // to items at 6. Add new kinds at the end, or renumber the cases.
    const auto add = [&effect](const char* name, int32_t type, int32_t value, int32_t defaultValue) {
        EffectPropertyRecord& p = effect.properties.emplace_back();
        p.name = name;
        p.type = type;
        p.value = value;
        p.defaultValue = defaultValue;
        // A marker that no case writes: finding "old" after a load shows that the text was left
        // alone.
        p.text = "old";
    };
    add("int0", 0, 5, 0);      // default 0
    add("int100", 0, 5, 100);  // default not 0
    // Starts at 2.0 with default 0.0, so a zero that was taken can be told from one that was
    // ignored.
    add("float0", 1, FloatBits(2.0f), 0);
    add("float1", 1, FloatBits(2.0f), FloatBits(1.0f));
    add("text", 2, -1, -1);
    add("unsigned", 3, 5, 0);
    add("items", 4, -1, -1);
    return canvas;
}

}  // namespace

TEST_F(SceneElementsTest, NoScenesWriteNoElementAndAFileWithoutThemGetsTheDefaultScene) {
    // A new project already holds a scene, which has to go before the save can show the case
    // without any.
    project_.scenes.clear();
    ASSERT_TRUE(project_.Save(false, File()));
    // Searching for the bare word covers the opening tag, the closing tag and an empty element
    // alike.
    EXPECT_EQ(kvtest::ReadFile(File()).find("scenes"), std::string::npos);
    Load("<streams></streams>");
    ASSERT_EQ(project_.scenes.size(), 1u);
    EXPECT_EQ(project_.scenes[0]->name, "Scene 1");
    // Checked on the member itself, since Pending(0) would create the entry that must not exist.
    EXPECT_TRUE(project_.pendingSources.empty());
}

// The first "scenes" element in document order is the one used, even when nested: the first row
// finds the one inside a and b with its single scene, and the later one with two scenes is
// ignored. Other elements among the scenes are passed over without being counted.
TEST_F(SceneElementsTest, WhereScenesAndContextsAreFound) {
    const std::string source = "<source name=\"A\" type=\"5\"></source>";
    const std::string mike = "<source name=\"M\" type=\"16384\"></source>";
    struct Case {
        std::string body;
        size_t scenes;
        // Video and audio records count together. In the row without "canvas", "sources" is used
        // up as the canvas, "x" is then read as the sources and gives 2, and the microphone makes
        // 3.
        size_t records;  // of the first scene
        // Read from the element taken as "vcontext". In the swapped row that is "acontext", which
        // has no such attribute, so the active="1" on the second child has no effect.
        bool active;
    } cases[] = {
        {"<a><b><scenes><scene><vcontext active=\"1\"><canvas/><sources>" + source +
             "</sources></vcontext></scene></scenes></b></a><scenes><scene/><scene/></scenes>",
         1, 1, true},
        // The first child is taken as "vcontext" and the next as "acontext", whatever they are.
        {"<scenes><scene><acontext><sources>" + mike + "</sources></acontext><vcontext active=\"1\"><canvas/><sources>" +
             source + "</sources></vcontext></scene></scenes>",
         1, 0, false},
        // Without "canvas" the first child stands in its place and the sources come after it.
        {"<scenes><scene><vcontext active=\"1\"><sources>" + source + "</sources><x>" + source + source +
             "</x></vcontext><acontext><sources>" + mike + "</sources></acontext></scene></scenes>",
         1, 3, true},
        {"<scenes><other/><scene name=\"A\"/><scene name=\"B\"><vcontext active=\"0\"/></scene></scenes>", 2, 0, false},
        {"<scenes></scenes>", 1, 0, false},  // no scene read: the load adds "Scene 1"
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        Load(c.body);
        EXPECT_EQ(project_.scenes.size(), c.scenes);
        EXPECT_EQ(Pending(0).size(), c.records);
        EXPECT_EQ(Video(0).active, c.active);
    }
}

// Length alone does not decide. The row with its first dash missing has one more digit at the end,
// so it is still 36 characters long and must be refused for its layout. The row ending in "g" has
// the right layout but a character that is not a hex digit.
TEST_F(SceneElementsTest, SceneIdsAreTakenOnlyWhenTheyAreUuids) {
    struct Case {
        const char* id;
        bool taken;
    } cases[] = {{"0b7e6f1c-2a6e-4c55-9a43-000000000001", true}, {"0B7E6F1C-2A6E-4C55-9A43-00000000000A", true},
                 {"../../etc/passwd", false}, {"0b7e6f1c-2a6e-4c55-9a43-00000000000", false},
                 {"0b7e6f1c-2a6e-4c55-9a43-00000000000g", false}, {"0b7e6f1c2a6e-4c55-9a43-0000000000001", false},
                 {"", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        Load(std::string("<scenes><scene id=\"") + c.id + "\"/></scenes>");
        ASSERT_EQ(project_.scenes.size(), 1u);
        // The comparison is exact, so an accepted id keeps its spelling: the upper-case row must
        // not come back in lower case.
        EXPECT_EQ(project_.scenes[0]->id == c.id, c.taken);
        // A refused id does not leave the scene without one. It still has an id of UUID length,
        // just not the one from the file.
        EXPECT_EQ(project_.scenes[0]->id.size(), 36u);
    }
}

// Both ends of the range are included: 1 and 120.00 are kept, 0.99 and 120.01 become 30. Parsing
// stops at the first character that does not fit, so " 25x" gives 25. A nan compares false with
// both bounds, so a check written as "below 1 or above 120" would let it through.
TEST_F(SceneElementsTest, FrameRatesOutsideOneTo120ReadAsThirty) {
    struct Case {
        const char* fps;
        float rate;
    } cases[] = {{"120.00", 120.0f}, {"120.01", 30.0f}, {"500", 30.0f}, {"29.97", 29.97f}, {"1", 1.0f},
                 {"0.99", 30.0f},    {"0", 30.0f},      {"-5", 30.0f},  {"nan", 30.0f},    {"inf", 30.0f},
                 {" 25x", 25.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fps);
        Load(std::string("<scenes><scene><vcontext><canvas fps=\"") + c.fps + "\"/></vcontext></scene></scenes>");
        EXPECT_FLOAT_EQ(Video(0).frameRate, c.rate);
    }
    // Every canvas sets the one rate again: the last of the file decides.
    Load("<scenes><scene><vcontext><canvas fps=\"25.00\"/></vcontext></scene>"
         "<scene><vcontext><canvas fps=\"50.00\"/></vcontext></scene></scenes>");
    // Each fake context logs only the rate set on itself, so both settings stay visible side by
    // side here.
    EXPECT_FLOAT_EQ(Video(0).frameRate, 25.0f);
    EXPECT_FLOAT_EQ(Video(1).frameRate, 50.0f);
}

TEST_F(SceneElementsTest, CanvasSizeAndTheEffectsOnlyAsItsSecondChild) {
    // Has to be set before the load, because the factory copies it into each context as it is
    // made. The context of the project's first scene already exists and does not get it.
    fakes_.newCanvas = EffectCanvas();
    const std::string fx = "<effects><effect name=\"Fx\" enabled=\"1\"><prop name=\"int0\" val=\"9\"/></effect></effects>";
    struct Case {
        std::string canvas;
        // The property int0 starts at 5 and the file says 9, so 9 means the effects were read and
        // 5 that they were not. A size with a width but no height changes neither: the canvas
        // stays at 1280 by 720.
        int32_t width, height, int0;
    } cases[] = {
        {"<canvas><size><width>640</width><height>480</height></size>" + fx + "</canvas>", 640, 480, 9},
        {"<canvas>" + fx + "</canvas>", 1280, 720, 5},  // "effects" first: not read
        {"<canvas><x/>" + fx + "</canvas>", 1280, 720, 9},
        {"<canvas><size><width>640</width></size><effects/></canvas>", 1280, 720, 5},
        {"<canvas/>", 1280, 720, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.canvas);
        Load("<scenes><scene><vcontext>" + c.canvas + "</vcontext></scene></scenes>");
        EXPECT_EQ(Video(0).canvas.width, c.width);
        EXPECT_EQ(Video(0).canvas.height, c.height);
        EXPECT_EQ(Video(0).canvas.effects[0].properties[0].value, c.int0);
    }
}

// A zero is taken only where the property's default is zero; elsewhere the old value stays.
// Numbers that do not parse count as zero for the signed kind. For floats the integer part is read
// first and the float after it, so "nan" fails at the first step and changes nothing, while "3nan"
// gives 3.
TEST_F(SceneElementsTest, EffectPropertiesFollowTheZeroValueAndDefaultRules) {
    fakes_.newCanvas = EffectCanvas();
    const int32_t none = EffectPropertyRecord::kNoPosition;
    struct Case {
        const char* prop;
        // Index into the properties in the order EffectCanvas adds them.
        size_t index;
        // The stored 32 bits: floats are given as their bit pattern, and the unsigned 4294967295
        // appears as -1, because all of its bits are set.
        int32_t value;
        const char* text;
        // A position is taken only along with an integer value that passes the zero rule. For
        // float1 with "0.500000" the integer part is 0 and the default is not, so the position is
        // dropped although 0.5 itself is stored. Text and item lists take no position.
        int32_t position;
    } cases[] = {
        {"name=\"int0\" val=\"0\"", 0, 0, "old", none},              // default 0: zero is taken
        {"name=\"int100\" val=\"0\"", 1, 5, "old", none},            // default 100: zero leaves the value
        {"name=\"int100\" val=\"abc\" pos=\"4\"", 1, 5, "old", none},  // no number reads as zero
        {"name=\"int100\" val=\"7\" pos=\"4\"", 1, 7, "old", 4},
        {"name=\"int0\" val=\"0\" pos=\"4\"", 0, 0, "old", 4},
        {"name=\"int0\" val=\"3\" pos=\"four\"", 0, 3, "old", none},   // a bad position is swallowed
        {"name=\"int0\" val=\"2.5\"", 0, 2, "old", none},
        {"name=\"float1\" val=\"0.500000\" pos=\"4\"", 3, FloatBits(0.5f), "old", none},  // integer part 0
        {"name=\"float1\" val=\"0\"", 3, FloatBits(2.0f), "old", none},
        {"name=\"float0\" val=\"0\"", 2, FloatBits(0.0f), "old", none},
        {"name=\"float1\" val=\"1e99\"", 3, FloatBits(2.0f), "old", none},  // float out of range: zero
        {"name=\"float1\" val=\"nan\"", 3, FloatBits(2.0f), "old", none},   // no integer: neither is tried
        {"name=\"float1\" val=\"3nan\"", 3, FloatBits(3.0f), "old", none},
        {"name=\"text\" val=\"Cross-Fade\" pos=\"4\"", 4, -1, "Cross-Fade", none},
        {"name=\"text\"", 4, -1, "", none},
        {"name=\"unsigned\" val=\"4294967295\"", 5, -1, "old", none},
        {"name=\"unsigned\" val=\"-1\"", 5, -1, "old", none},
        {"name=\"items\" val=\"1\" pos=\"4\"", 6, -1, "old", none},  // item lists change nothing
        {"name=\"INT0\" val=\"9\"", 0, 5, "old", none},               // names compare exactly
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prop);
        // The empty "size" fills the first place, as effects are read only from the canvas's
        // second child.
        Load(std::string("<scenes><scene><vcontext><canvas><size/><effects><effect name=\"Fx\"><prop ") + c.prop +
             "/></effect></effects></canvas></vcontext></scene></scenes>");
        // Each load makes a new context with a fresh copy of newCanvas, so one case's values do
        // not carry over into the next.
        const EffectPropertyRecord& p = Video(0).canvas.effects[0].properties[c.index];
        EXPECT_EQ(p.value, c.value);
        EXPECT_EQ(p.text, c.text);
        EXPECT_EQ(p.position, c.position);
    }
}

TEST_F(SceneElementsTest, OnlyTheFirstCharacterOfEnabledCountsAndUnknownEffectsAreSkipped) {
    fakes_.newCanvas = EffectCanvas();
    // Starts on, so that a false shows the element was applied. The rows with an unknown or
    // missing name say "0" and must stay true, because the effect was skipped.
    fakes_.newCanvas.effects[0].enabled = true;
    struct Case {
        const char* effect;
        // A known effect without the attribute is switched off, not left as it was. "true" also
        // switches it off, since its first character is not "1".
        bool enabled;
    } cases[] = {{"name=\"Fx\" enabled=\"1\"", true}, {"name=\"Fx\" enabled=\"1x\"", true},
                 {"name=\"Fx\" enabled=\"10\"", true}, {"name=\"Fx\" enabled=\"true\"", false},
                 {"name=\"Fx\" enabled=\"\"", false},  {"name=\"Fx\"", false},
                 {"name=\"fx\" enabled=\"0\"", true},   {"enabled=\"0\"", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.effect);
        Load(std::string("<scenes><scene><vcontext><canvas><size/><effects><effect ") + c.effect +
             "/></effects></canvas></vcontext></scene></scenes>");
        EXPECT_EQ(Video(0).canvas.effects[0].enabled, c.enabled);
    }
}

TEST_F(SceneElementsTest, SourceElementsBecomeRecords) {
    struct Case {
        // Where an element occurs twice, the later one wins: of two images the path is "/b", and a
        // repeated parameter "a" ends up with the second one's list. A "webbrowser" without a
        // path, though, leaves the path of the "ipcam" before it in place.
        std::string sources;
        // Sets on a default SourceDesc only what the element should change, so a row also checks
        // that every other compared field keeps its default. An empty function means that nothing
        // is taken from the element.
        std::function<void(SourceDesc&)> want;
    } cases[] = {
        {"<source type=\"4\"><window/></source>", [](SourceDesc& d) { d.kind = kSourceWindow; }},
        {"<source type=\"9\"/>", [](SourceDesc& d) { d.kind = kSourceImagePlugin; }},
        {"<source type=\"2\"/>", [](SourceDesc& d) { d.kind = kSourceMediaFile; }},
        {"<source type=\"11\"/>", [](SourceDesc&) {}},
        {"<source type=\"1\"><layer visible=\"false\"/></source>", [](SourceDesc& d) { d.kind = kSourceWebcam; }},
        {"<source><layer visible=\"0\"/></source>", [](SourceDesc& d) { d.visible = false; }},
        {"<source><layer visible=\"\"/></source>", [](SourceDesc&) {}},
        {"<source><layer rtl=\"10\" rtr=\"20\" rbr=\"30\" rbl=\"40\"/></source>",
         [](SourceDesc& d) { d.corners = {10, 20, 30, 40}; }},
        {"<source><layer zorder=\"-3\"><position><x>5</x><y>6</y></position><size><width>7</width></size>"
         "</layer></source>",
         [](SourceDesc& d) { d.zOrder = -3, d.x = 5, d.y = 6; }},
        {"<source><video><position>4294967295</position></video></source>",
         [](SourceDesc& d) { d.mediaPosition = -1; }},
        {"<source><screen mon=\"18446744073709551615\"/></source>", [](SourceDesc& d) { d.handle = ~uint64_t{0}; }},
        {"<source><screen mon=\"-1\"/></source>", [](SourceDesc& d) { d.handle = ~uint64_t{0}; }},
        {"<source><params><param name=\"a\" type=\"4\"></param><param name=\"b\" type=\"2\" min=\"0\">1.5"
         "</param><param name=\"a\"><strings><string>x</string><other/><string></string></strings></param>"
         "<param type=\"3\">t</param><other name=\"c\"/></params></source>",
         [](SourceDesc& d) { d.properties = {{"a", {"x", ""}}, {"b", {"1.5"}}, {"", {"t"}}}; }},
        {"<source><params><param name=\"a\"><x/><strings><string>y</string></strings></param></params></source>",
         [](SourceDesc& d) { d.properties = {{"a", {""}}}; }},
        {"<source><image><path>/a</path></image><image><path>/b</path></image></source>",
         [](SourceDesc& d) { d.path = "/b"; }},
        {"<source><webcam><fps>15</fps><size><width>640</width><height>480</height></size></webcam></source>",
         [](SourceDesc& d) { d.frameRate = 15, d.captureWidth = 640, d.captureHeight = 480; }},
        {"<source><text><text>Hi</text><format face=\"F\" opacity=\"0.25\"><stroke clr=\"-1\"/><scroll vl=\"-2\"/>"
         "<blink mn=\"3\"/></format></text></source>",
         [](SourceDesc& d) {
             // The colour is unsigned, so "-1" wraps to all bits set. The scroll value below is
             // signed and stays -2.
             d.text = "Hi", d.format.face = "F", d.format.opacity = 0.25f, d.format.strokeColor = 0xFFFFFFFF;
             d.format.scrollValue = -2, d.format.blinkMin = 3;
         }},
        {"<source><ipcam path=\"rtsp://a\"/><webbrowser/></source>", [](SourceDesc& d) { d.path = "rtsp://a"; }},
        {"<stray/>", [](SourceDesc&) {}},
        {"<source type=\"16387\"/>", [](SourceDesc& d) { d.kind = kSourceMediaAudio; }},
        {"<source type=\"16388\"/>", [](SourceDesc&) {}},
        {"<source type=\"16385\" volume=\"x\"/>", [](SourceDesc& d) { d.kind = kSourceSystemAudio; }},
        {"<source type=\"16384\" id=\"attr\"><mike path=\"dev\" id=\"3\"/></source>",
         [](SourceDesc& d) { d.kind = kSourceMicrophone, d.path = "dev", d.id = "3"; }},
        {"<source type=\"16386\"><audiofile path=\"/a\"/><mike path=\"/b\"/></source>",
         [](SourceDesc& d) { d.kind = kSourceAudioFile, d.path = "/b"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sources);
        Load("<scenes>" + Scene(c.sources) + "</scenes>");
        SourceDesc want;
        c.want(want);
        // Holds for unknown types and for "stray" as well: each child of "sources" gives a record,
        // and one that is not understood gives a default record instead of being dropped.
        ASSERT_EQ(Pending(0).size(), 1u);
        // ReadFields leaves out the layer effects, so a difference there would not show in this
        // test.
        EXPECT_EQ(kvtest::ReadFields(Pending(0)[0]), kvtest::ReadFields(want));
    }
    // The corners read by name reach the layer in its own order through the one helper.
    EXPECT_EQ(SwapCornerOrder({10, 20, 30, 40}), (CornerRadii{10, 20, 40, 30}));
}

TEST_F(SceneElementsTest, AudioRecordsFollowTheVideoRecordsOfTheirScene) {
    Load("<scenes>" + Scene("<source type=\"5\"/>", "<source type=\"16385\"/>") + Scene("", "<source type=\"16386\"/>") +
         "</scenes>");
    // Both kinds share one list per scene, the video record first, although they come from
    // separate contexts in the file.
    ASSERT_EQ(Pending(0).size(), 2u);
    EXPECT_EQ(Pending(0)[0].kind, kSourceMonitor);
    EXPECT_EQ(Pending(0)[1].kind, kSourceSystemAudio);
    // The second scene has no video sources, so its audio record starts the list, and it is filed
    // under its own scene, not added to the first.
    ASSERT_EQ(Pending(1).size(), 1u);
    EXPECT_EQ(Pending(1)[0].kind, kSourceAudioFile);
}

// Files from before wrote volume="0" for every source, which must not come back muted: a volume
// counts only with its mark, and within the mixer rows' range.
TEST_F(SceneElementsTest, AnAudioVolumeCountsOnlyWithItsMark) {
    struct Case {
        const char* attributes;
        // The file holds percent and the record a fraction, so "40" becomes 0.4. Marked values
        // outside 0 to 100 go to the nearest end: 250 gives 1.0 and -5 gives 0.0. With the mark
        // but no readable number, the volume stays at full.
        float volume;
    } cases[] = {
        {"volume=\"0\"", 1.0f},
        {"volume=\"40\"", 1.0f},
        {"volume=\"40\" volumeSet=\"0\"", 1.0f},
        {"volume=\"40\" volumeSet=\"1\"", 0.4f},
        {"volume=\"0\" volumeSet=\"1\"", 0.0f},
        {"volume=\"100\" volumeSet=\"1\"", 1.0f},
        {"volume=\"250\" volumeSet=\"1\"", 1.0f},
        {"volume=\"-5\" volumeSet=\"1\"", 0.0f},
        {"volume=\"loud\" volumeSet=\"1\"", 1.0f},
        {"volumeSet=\"1\"", 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        Load("<scenes>" + Scene("", std::string("<source type=\"16384\" ") + c.attributes + "></source>") + "</scenes>");
        ASSERT_EQ(Pending(0).size(), 1u);
        EXPECT_FLOAT_EQ(Pending(0)[0].volume, c.volume);
    }
}

// The mixer rows set the track's volume in the mixer: that level is what the file keeps.
TEST_F(SceneElementsTest, EachSourcesMixerLevelIsWrittenAndReadBack) {
    // The written percent is a whole number: 0.001 is 0.1 percent and becomes "0", so it reads
    // back as exactly 0.0 and not as the level it had.
    struct Case {
        float level;
        const char* written;
        float read;
    } cases[] = {{0.4f, "volume=\"40\"", 0.4f}, {1.0f, "volume=\"100\"", 1.0f}, {0.0f, "volume=\"0\"", 0.0f},
                 {0.001f, "volume=\"0\"", 0.0f}};  // a slider at 0 (stored as 0.001)
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        // A new project for each case keeps the sources of earlier cases out of the file. It
        // shares the installed fakes with project_.
        CProject project(clock_);
        acapture::CAudioContext& audio = *project.scenes[0]->audioContext;
        // 0x4000 and 0x4001 are the 16384 and 16385 looked for in the file below.
        for (int32_t type : {0x4000, 0x4001}) {
            acapture::ICaptureSource* source = audio.createSource(type);
            // Set on the mixer's track and not on the source, so the save has to take the level
            // from the mixer for this to pass.
            audio.getMixer()->setVolume(source->getTrackId(), c.level);
        }
        ASSERT_TRUE(project.Save(false, File()));
        const std::string text = kvtest::ReadFile(File());
        for (const char* type : {"16384", "16385"})
            EXPECT_NE(text.find(std::string(c.written) + " type=\"" + type + "\" volumeSet=\"1\""), std::string::npos) << text;
        // Loaded into the other project, so the volumes can only have come from the file.
        ASSERT_TRUE(project_.Load(File()));
        ASSERT_EQ(Pending(0).size(), 2u);
        for (const SourceDesc& record : Pending(0)) EXPECT_FLOAT_EQ(record.volume, c.read);
    }
}

// A number that does not parse ends the load: the project is reset and the file stays as it was.
TEST_F(SceneElementsTest, NumbersThatDoNotParseEndTheLoad) {
    // Each row spoils one number in an otherwise readable scene. Some are not numbers at all,
    // others do not fit: 1e40 is beyond a float, and 4294967296 is one more than 32 bits can hold.
    // Unlike the signed effect property, which reads junk as zero, the unsigned one must throw.
    const char* bad[] = {
        "<vcontext><canvas fps=\"fast\"/></vcontext>",
        "<vcontext><canvas fps=\"1e40\"/></vcontext>",
        "<vcontext><canvas><size><width>wide</width><height>1</height></size></canvas></vcontext>",
        "<vcontext><canvas><size/><effects><effect name=\"Fx\"><prop name=\"unsigned\" val=\"x\"/></effect>"
        "</effects></canvas></vcontext>",
        "<vcontext><canvas/><sources><source type=\"five\"/></sources></vcontext>",
        "<vcontext><canvas/><sources><source><layer zorder=\"\"/></source></sources></vcontext>",
        "<vcontext><canvas/><sources><source><layer rbl=\"4294967296\"/></source></sources></vcontext>",
        "<vcontext><canvas/><sources><source><layer><position><x>a</x><y>1</y></position></layer></source>"
        "</sources></vcontext>",
        "<vcontext><canvas/><sources><source><screen mon=\"m\"/></source></sources></vcontext>",
        "<vcontext><canvas/><sources><source><webcam><fps>x</fps></webcam></source></sources></vcontext>",
        "<vcontext><canvas/><sources><source><video><position>-</position></video></source></sources></vcontext>",
        "<vcontext><canvas/><sources><source><text><format size=\"big\"/></text></source></sources></vcontext>",
        "<vcontext><canvas/><sources><source><text><format><blink mx=\"z\"/></format></text></source></sources>"
        "</vcontext>",
        "<vcontext><canvas/></vcontext><acontext><sources><source type=\"mic\"/></sources></acontext>",
    };
    // The row with the bad "unsigned" value needs this: without an effect "Fx" on the canvas the
    // element would be skipped as unknown, and its number would not be parsed.
    fakes_.newCanvas = EffectCanvas();
    for (const char* scene : bad) {
        SCOPED_TRACE(scene);
        const std::string text = Document(std::string("<scenes><scene name=\"Bad\">") + scene + "</scene></scenes>");
        kvtest::WriteFile(File(), text);
        // std::logic_error is the common base of std::invalid_argument and std::out_of_range, the
        // two that the standard number conversions throw, so it covers both junk and values that
        // do not fit.
        EXPECT_THROW(project_.Load(File()), std::logic_error);
        EXPECT_EQ(kvtest::ReadFile(File()), text);
        ASSERT_EQ(project_.scenes.size(), 1u);
        // The scene in the file is called "Bad", so this name shows that nothing half read was
        // kept and that the project is back to its single default scene.
        EXPECT_EQ(project_.scenes[0]->name, "Scene 1");
    }
}

TEST_F(SceneElementsTest, AudioContextsWriteEverySourceButTheMediaFilesSound) {
    struct Case {
        std::vector<int32_t> types;
        // The wrapper depends on whether the context has any source at all, its content on which
        // ones are written. With only the media file's sound (0x4003) there is an empty "sources"
        // element; with no source there is none.
        const char* written;
    } cases[] = {
        {{}, "      <acontext></acontext>\n"},
        {{0x4003}, "      <acontext>\n        <sources></sources>\n      </acontext>\n"},
        {{0x4003, 0x4001},
         "      <acontext>\n        <sources>\n          <source name=\"\" volume=\"100\" type=\"16385\" volumeSet=\"1\"></source>\n"
         "        </sources>\n      </acontext>\n"},
    };
    for (const Case& c : cases) {
        CProject project(clock_);
        for (int32_t type : c.types) project.scenes[0]->audioContext->createSource(type);
        ASSERT_TRUE(project.Save(false, File()));
        const std::string text = kvtest::ReadFile(File());
        // The closing tag before and the one after are part of the search, so the audio element
        // must stand directly between them with nothing added.
        EXPECT_NE(text.find(std::string("      </vcontext>\n") + c.written + "    </scene>"), std::string::npos) << text;
    }
}

TEST_F(SceneElementsTest, PathsAndUrlsOfAnyLengthAreWrittenWhole) {
    // 5005 characters, and the address below has 5021, so a fixed buffer of a few thousand would
    // cut both.
    const std::string path = "/" + std::string(5000, 'p') + ".png";
    const std::string url = "https://example.com/?" + std::string(5000, 'q');
    // Nothing has been loaded yet, so the first log belongs to the scene project_ was constructed
    // with, and the save lists its sources from there.
    fakes_.videos[0]->sources = {kvtest::VideoSource(3, "I", "i"), kvtest::VideoSource(8, "W", "w")};
    fakes_.videos[0]->sources[0].desc.path = path;
    fakes_.videos[0]->sources[1].desc.path = url;
    ASSERT_TRUE(project_.Save(false, File()));
    // The load makes a new context and fills the pending records from the file, so the values
    // compared below have gone through both writing and reading.
    ASSERT_TRUE(project_.Load(File()));
    ASSERT_EQ(Pending(0).size(), 2u);
    EXPECT_EQ(Pending(0)[0].path, path);
    EXPECT_EQ(Pending(0)[1].path, url);
}
