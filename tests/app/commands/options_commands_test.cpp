// The settings dialog's option list (commands 84 and 85), the canvas options and the canvas-size
// command (17) on the application object's real scenes, and the effects dialog's closing notice
// (86), all through ui::CView.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app_fixture.h"
#include "base/fit_inside.h"
#include "base/option_entry.h"
#include "base/protocol/codes.h"
#include "video/compositor/canvas.h"
#include "video/compositor/effects/video_effect.h"

using namespace kestrava;

namespace {

// Two scenes, each with a canvas; the project is saved long ago, so every change counts.
struct OptionsFixture : kvtest::AppFixture {
    // The flag is cleared last, after the second scene is added, so the first Marked() in a test
    // reports only what that test's own commands did.
    OptionsFixture() {
        Project().AddScene(nullptr);
        Project().changed = false;
    }
    // Sizes come in scene order. With no scenes the result is empty, and a loop of checks over it
    // would then check nothing.
    std::vector<vcapture::CanvasSize> CanvasSizes() {
        std::vector<vcapture::CanvasSize> sizes;
        for (const auto& scene : Project().scenes)
            sizes.push_back(CaptureContextOf(scene->videoContext)->getCanvas()->getSize());
        return sizes;
    }
    // The entry goes in holding "stale", so a command that leaves the value alone cannot pass for
    // one that answered with an empty text.
    std::string Get(const std::string& key) {
        OptionList list{{key, "stale"}};
        EXPECT_EQ(Command(CMD_GET_OPTIONS, &list), 1);
        return list[0].value;
    }
    void Set(OptionList list) { EXPECT_EQ(Command(CMD_SET_OPTIONS, &list), 1); }
    // Reading also clears the flag, so each call reports the changes since the one before. Call it
    // once per step and keep the result if it is needed twice.
    bool Marked() {
        const bool marked = Project().changed;
        Project().changed = false;
        return marked;
    }
};

// The rows build on each other: a refused text must leave the size set by the last accepted one,
// so moving a row changes what the later ones expect. Blanks before either number, a plus sign and
// trailing text are accepted, as " 640x 360" and "+800x600 and more" show, but a blank between the
// width and the x is not.
TEST_F(OptionsFixture, CanvasResolutionTextsResizeEveryCanvasOnlyWhenTheyReadAsTwoIntegers) {
    const struct {
        const char* text;
        vcapture::CanvasSize canvas;  // every scene's afterwards
        bool marked;
    } cases[] = {
        {"1920x1080", {1920, 1080}, true},
        {"1920x1080", {1920, 1080}, false},  // the size every canvas has
        {"wide", {1920, 1080}, false},
        {"", {1920, 1080}, false},
        {"1280 x720", {1920, 1080}, false},  // the x follows the width at once
        {"0x720", {1920, 1080}, false},       // no canvas is empty
        {"-640x360", {1920, 1080}, false},
        {"640x0", {1920, 1080}, false},
        {"99999x99999", {1920, 1080}, false},  // beyond what a picture may be
        {"x720", {1920, 1080}, false},
        {" 640x 360", {640, 360}, true},
        {"+800x600 and more", {800, 600}, true},
        {"99999999999x1", {800, 600}, false},
    };
    for (const auto& c : cases) {
        Set({{"canvas_res", c.text}});
        for (const auto& size : CanvasSizes()) EXPECT_EQ(size, c.canvas) << c.text;
        EXPECT_EQ(Marked(), c.marked) << c.text;
        // Read back from the first canvas; the text itself stays stored as typed.
        EXPECT_EQ(Get("canvas_res"), std::to_string(c.canvas.width) + "x" + std::to_string(c.canvas.height)) << c.text;
        // GetValue gives the stored text, while the command answers from the canvas. After "wide"
        // the command still says "1920x1080" although "wide" is what is stored, so a refused text
        // is kept but has no effect on the picture.
        std::string stored;
        EXPECT_TRUE(app->Options().GetValue("canvas_res", stored));
        EXPECT_EQ(stored, c.text);
    }
}

// The canvas keeps the exact rate, but reading back gives the highest of 24, 25, 30, 50 and 60
// that is not above it: 29.97 reads as 25, 49.9 as 30 and 120 as 60. A rate below the list, such
// as 15, reads as 24. Refused texts leave the 120 of the row before them, and the last row shows
// that a good rate is still taken afterwards.
TEST_F(OptionsFixture, FrameRatesAreSetOnTheCanvasesAndReadBackAsTheListedRates) {
    const struct {
        const char* text;
        float rate;  // the canvases' afterwards
        const char* readBack;
        bool marked;
    } cases[] = {
        {"29.97", 29.97f, "25", true}, {"59.94", 59.94f, "50", true}, {"60", 60.0f, "60", true},
        {"60", 60.0f, "60", false},    {"15", 15.0f, "24", true},     {"24.5", 24.5f, "24", true},
        {"25", 25.0f, "25", true},     {"30", 30.0f, "30", true},     {"49.9", 49.9f, "30", true},
        {"50", 50.0f, "50", true},     {"120", 120.0f, "60", true},   {"fast", 120.0f, "60", false},
        {"", 120.0f, "60", false},     {"0", 120.0f, "60", false},    {"500", 120.0f, "60", false},
        {"30", 30.0f, "30", true},
    };
    for (const auto& c : cases) {
        Set({{"canvas_fps", c.text}});
        EXPECT_FLOAT_EQ(Canvas().getFrameRate(), c.rate) << c.text;
        EXPECT_EQ(Get("canvas_fps"), c.readBack) << c.text;
        EXPECT_EQ(Marked(), c.marked) << c.text;
    }
}

// Only the first character decides. "0yes" and "00" clear the flag, while " 0" sets it because it
// starts with a blank, and so does the empty text.
TEST_F(OptionsFixture, FlagsReadAsOneOrZeroAndOnlyALeadingZeroClearsThem) {
    const struct {
        const char* key;
        uint32_t flag;
    } keys[] = {{"autosave", CAppOptions::kAutosave},
                {"snapedges", CAppOptions::kSnapEdges},
                {"propsize", CAppOptions::kPropSize},
                {"globalmute", CAppOptions::kGlobalMute},
                {"restream", CAppOptions::kRestream}};
    const struct {
        const char* value;
        bool set;
    } values[] = {{"0", false}, {"1", true}, {"0yes", false}, {"", true}, {"no", true}, {" 0", true}, {"00", false}};
    for (const auto& key : keys) {
        for (const auto& value : values) {
            app->Options().flags ^= key.flag;  // start from the other state each time
            Set({{key.key, value.value}});
            EXPECT_EQ((app->Options().flags & key.flag) != 0, value.set) << key.key << " '" << value.value << "'";
            EXPECT_EQ(Get(key.key), value.set ? "1" : "0") << key.key;
            // The state lives in the flags bit mask alone, so setting one of these keys must not
            // also leave a text under the same name that could disagree with the bit.
            std::string stored;
            EXPECT_FALSE(app->Options().GetValue(key.key, stored)) << "flags are no named values";
        }
    }
}

// Keys differ by case, so "snap_path" and "Snap_Path" hold separate values. A key stored empty and
// a missing key both read as "", and only the result of GetValue tells them apart.
TEST_F(OptionsFixture, OtherKeysAreStoredAsTypedAndAMissingOneReadsEmptyWithoutBeingMade) {
    Set({{"snap_path", "/tmp/shots"}, {"Snap_Path", "other"}, {"custom", ""}});
    EXPECT_EQ(Get("snap_path"), "/tmp/shots");
    EXPECT_EQ(Get("Snap_Path"), "other");
    EXPECT_EQ(Get("custom"), "");
    EXPECT_EQ(Get("never set"), "");
    std::string stored;
    EXPECT_FALSE(app->Options().GetValue("never set", stored));
    EXPECT_TRUE(app->Options().GetValue("custom", stored));
    // Several keys in one list, answered in place and in order.
    OptionList list{{"custom", "x"}, {"autosave", "x"}, {"snap_path", "x"}, {"canvas_res", "x"}};
    // The whole list is compared, so a changed key or a moved entry fails too. canvas_res was not
    // set in this test, so its answer comes from the canvas.
    EXPECT_EQ(Command(CMD_GET_OPTIONS, &list), 1);
    EXPECT_EQ(list, (OptionList{{"custom", ""}, {"autosave", "0"}, {"snap_path", "/tmp/shots"}, {"canvas_res", "1280x720"}}));
    // These values belong to the application's options, so storing them must not make the project
    // look unsaved.
    EXPECT_FALSE(Marked());
}

TEST_F(OptionsFixture, ConfirmedOptionsAreInTheFileAtOnceNotOnlyAtExit) {
    Set({{"autosave", "1"}, {"snap_path", "/tmp/shots"}, {"canvas_res", "1920x1080"}});
    // What a crash or kill -9 now would leave: the file as another instance reads it.
    CAppOptions onDisk;
    // Keeps this second instance a mere reader, so that it does not write its own copy of the
    // options when it goes.
    onDisk.saveAtExit = false;
    EXPECT_TRUE(onDisk.flags & CAppOptions::kAutosave);
    std::string stored;
    EXPECT_TRUE(onDisk.GetValue("snap_path", stored));
    EXPECT_EQ(stored, "/tmp/shots");
    EXPECT_TRUE(onDisk.GetValue("canvas_res", stored));
    EXPECT_EQ(stored, "1920x1080");
}

TEST_F(OptionsFixture, WithoutAnySceneTheCanvasOptionsReadTheirDefaults) {
    Project().scenes.clear();
    EXPECT_EQ(Get("canvas_res"), "1280x720");
    EXPECT_EQ(Get("canvas_fps"), "30");
    Set({{"canvas_res", "640x480"}, {"canvas_fps", "60"}});  // stored, applied to no canvas
    // The stored "640x480" is not used as a fallback: with no canvas to ask, the reading is the
    // fixed default even right after a Set.
    EXPECT_EQ(Get("canvas_res"), "1280x720");
    EXPECT_EQ(Get("canvas_fps"), "30");
    EXPECT_FALSE(Marked());
}

// The canvas-size command resizes like the option, marks only a change, and always tells the
// image and web plug-ins.
struct CanvasSizeFixture : OptionsFixture {
    // The journal path is put into the environment before the plug-ins load, so they can find it
    // from their first call on.
    CanvasSizeFixture() {
        setenv("KV_PLUGIN_JOURNAL", journal.c_str(), 1);
        for (const char* name : {"image", "web"})
            EXPECT_TRUE(app->Plugins().loadPlugin(std::string(KV_TEST_PLUGIN_DIR) + "/" + name + ".so")) << name;
    }
    // The plug-ins go first, since one still loaded could write to the journal again after it is
    // removed.
    ~CanvasSizeFixture() override {
        app->Plugins().unloadAll();
        unsetenv("KV_PLUGIN_JOURNAL");
        std::filesystem::remove(journal);
    }
    // Keeps the lines that begin with the call's name, in the order written. The file is read from
    // its start each time, so the result covers the whole test so far.
    std::vector<std::string> CanvasSizeCalls() {
        std::ifstream in(journal);
        std::vector<std::string> calls;
        for (std::string line; std::getline(in, line);)
            if (line.rfind("setCanvasSize", 0) == 0) calls.push_back(line);
        return calls;
    }
    // The home folder belongs to the base fixture and exists by now. This initialiser runs before
    // the constructor body, which needs the path.
    std::string journal = (home.Root() / "plugin-journal").string();
};

TEST_F(CanvasSizeFixture, EveryCanvasTakesTheSizeAndEveryPluginHearsOfItEvenWhenNothingChanges) {
    const struct {
        SizeI size;
        vcapture::CanvasSize canvas;
        bool marked;
    } cases[] = {
        {{1920, 1080}, {1920, 1080}, true},
        {{1920, 1080}, {1920, 1080}, false},
        {{0, 1080}, {1920, 1080}, false},
        {{-1, -1}, {1920, 1080}, false},
        {{1280, 720}, {1280, 720}, true},
    };
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        // The command takes a pointer to a writable size, and the table is const, so it gets a
        // copy.
        SizeI size = c.size;
        EXPECT_EQ(Command(CMD_SET_CANVAS_SIZE, &size), 1);
        for (const auto& canvas : CanvasSizes()) EXPECT_EQ(canvas, c.canvas);
        EXPECT_EQ(Marked(), c.marked) << c.size.width;
        // Built from the size asked for, not the canvas's: for {0, 1080} the plug-ins are told
        // "0x1080" while the canvases stay at 1920x1080.
        const std::string call = "setCanvasSize " + std::to_string(c.size.width) + "x" + std::to_string(c.size.height);
        expected.push_back(call + " Test plugin");
        expected.push_back(call + " Web");
    }
    // Compared once at the end: two lines per command, ten in all, so an extra, missing or swapped
    // notice fails.
    EXPECT_EQ(CanvasSizeCalls(), expected);
}

// An effect that counts the closing notices it is given.
class CountingEffect final : public vcapture::IVideoEffect {
public:
    // Effects given the same log share it, so the order of its entries shows the order of the
    // notices across them. The log must live as long as notices can arrive.
    explicit CountingEffect(std::vector<std::string>& log, const char* name)
        : IVideoEffect(name, "counting", vcapture::kCategoryColor), log_(log) {}
    void setEnabled(bool) override {}
    bool isEnabled() const override { return false; }
    int32_t getPropertyCount() const override { return 0; }
    std::vector<EffectProperty>& getProperties() override { return properties_; }
    const std::vector<EffectProperty>& getProperties() const override { return properties_; }
    bool renderPreview(int32_t, int32_t, uint8_t*, const char*) override { return false; }
    void releaseCache() override { log_.push_back(getName()); }

private:
    std::vector<std::string>& log_;
    std::vector<EffectProperty> properties_;
};

TEST_F(OptionsFixture, ClosingTheEffectsDialogLetsTheActiveScenesEffectsDropTheirCacheInOrder) {
    std::vector<std::string> released;
    vcapture::IVideoEffects& effects = *Canvas().getEffects();
    // The canvas may already hold effects, so the later check counts from here instead of assuming
    // an empty list.
    const int32_t before = effects.size();
    effects.add(new CountingEffect(released, "first"));
    effects.add(new CountingEffect(released, "second"));
    // This effect sits on the second scene, which is not active. Its name must be absent from the
    // log below.
    CaptureContextOf(Project().scenes[1]->videoContext)->getCanvas()->getEffects()->add(new CountingEffect(released, "other"));

    EXPECT_EQ(Command(CMD_EFFECTS_DIALOG_CLOSED, nullptr), 1);
    EXPECT_EQ(released, (std::vector<std::string>{"first", "second"}));
    // The notice drops caches only; both effects must still be in the list.
    EXPECT_EQ(effects.size(), before + 2);
    EXPECT_FALSE(Marked());

    released.clear();
    // The project has two scenes, so index 7 finds none. The command must still answer 1 and show
    // no message.
    Project().activeSceneIndex = 7;  // no such scene: nothing happens
    EXPECT_EQ(Command(CMD_EFFECTS_DIALOG_CLOSED, nullptr), 1);
    EXPECT_TRUE(released.empty());
    EXPECT_TRUE(boxes.Boxes().empty());
}

}  // namespace
