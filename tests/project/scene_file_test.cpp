// The scenes of the project file as a whole: a checked-in file written byte for byte and read
// back into the same records, and files made elsewhere that a load and save keep.
#include <gtest/gtest.h>

#include <bit>

#include "audio/audio_context.h"
#include "audio/audio_file_interface.h"
#include "audio/audio_sources.h"
#include "audio/microphone.h"
#include "broadcast/preset_store.h"
#include "project/project.h"
#include "scene_fakes.h"
#include "scene_file_support.h"
#include "test_support.h"

namespace fs = std::filesystem;
using kestrava::CanvasRecord;
using kestrava::EffectPropertyRecord;
using kestrava::EffectRecord;
using kestrava::VideoSourceRecord;

namespace {

const fs::path kGolden = "tests/project/data/two_scenes.xml";

EffectPropertyRecord Property(const char* name, int32_t type, int32_t value, int32_t defaultValue,
                              int32_t position = EffectPropertyRecord::kNoPosition) {
    EffectPropertyRecord p;
    p.name = name;
    p.type = type;
    p.value = value;
    p.defaultValue = defaultValue;
    p.position = position;
    return p;
}

int32_t FloatBits(float value) { return std::bit_cast<int32_t>(value); }

// Post-effects with every property type, a position parameter and one without a position.
CanvasRecord CanvasWithEffects() {
    CanvasRecord canvas;
    canvas.hasEffects = true;
    EffectRecord brightness;
    brightness.name = "Brightness";
    brightness.enabled = true;
    brightness.properties = {Property("level", 0, -12, 0, 3), Property("gain", 1, FloatBits(0.25f), FloatBits(1.0f)),
                             Property("tint", 3, static_cast<int32_t>(0xFF8000FFu), 0),
                             Property("offset", 0, 7, 0, EffectPropertyRecord::kNoPosition)};
    EffectPropertyRecord text = Property("transition", 2, -1, -1);
    text.text = "Cross-Fade";
    brightness.properties.push_back(text);
    EffectPropertyRecord items = Property("items", 4, -1, -1);
    items.text = "not written";
    brightness.properties.push_back(items);
    EffectRecord blur;
    blur.name = "Blur";
    canvas.effects = {brightness, blur};
    return canvas;
}

void Layer(VideoSourceRecord& source, int32_t z, bool visible, CornerRadii corners, int32_t x, int32_t y, int32_t w,
           int32_t h) {
    source.hasLayer = true;
    source.desc.zOrder = z;
    source.desc.visible = visible;
    source.desc.corners = corners;
    source.desc.x = x;
    source.desc.y = y;
    source.desc.width = w;
    source.desc.height = h;
}

// One source of every video type; the values the file holds but does not read back included.
std::vector<VideoSourceRecord> EveryVideoType() {
    std::vector<VideoSourceRecord> list;
    VideoSourceRecord& webcam = list.emplace_back(kvtest::VideoSource(1, "Cam", "0"));
    Layer(webcam, 8, true, {10, 20, 30, 40}, 10, 20, 640, 360);
    webcam.frameRate = 25.0;
    webcam.desc.frameRate = 25.0f;  // as read back
    webcam.desc.captureWidth = 1920;
    webcam.desc.captureHeight = 1080;
    kvtest::AddParam(webcam.params, "brightness", [](capture::IParam& p) {
        p.setInt(-5);
        p.setRange(-100, 100, 5);
    });
    VideoSourceRecord& media = list.emplace_back(kvtest::VideoSource(2, "Clip", "3f2a9c10-0000-4000-8000-000000000002"));
    Layer(media, 7, false, {0, 0, 0, 0}, 0, 0, 1280, 720);
    media.desc.path = "/home/u/Videos/clip one & two.mp4";
    media.desc.captureWidth = 1920;
    media.desc.captureHeight = 1080;
    media.frameRate = 29.97;
    media.desc.mediaDuration = 61000;
    media.desc.mediaPosition = -1;  // 4294967295 ms, the largest position the file holds
    VideoSourceRecord& images = list.emplace_back(kvtest::VideoSource(3, "Pictures", "3f2a9c10-0000-4000-8000-000000000003"));
    Layer(images, 6, true, {5, 5, 5, 5}, -100, -50, 800, 600);
    images.desc.path = "/home/u/Pictures/a <b>.png";
    images.desc.nativeWidth = 800;
    images.desc.nativeHeight = 600;
    kvtest::AddParam(images.params, "images", [](capture::IParam& p) { p.setList({"/p/1.png", "/p/2.jpg"}); });
    kvtest::AddParam(images.params, "interval", [](capture::IParam& p) {
        p.setFloat(1.5f);
        p.setRange(0, 100, 1);
    });
    kvtest::AddParam(images.params, "none", [](capture::IParam&) {});
    kvtest::AddParam(images.params, "scroll", [](capture::IParam& p) { p.setList({}); });
    VideoSourceRecord& window = list.emplace_back(kvtest::VideoSource(4, "Terminal", "3f2a9c10-0000-4000-8000-000000000004"));
    Layer(window, 5, true, {0, 0, 0, 0}, 0, 0, 400, 300);
    VideoSourceRecord& screen = list.emplace_back(kvtest::VideoSource(5, "Monitor", "3f2a9c10-0000-4000-8000-000000000005"));
    Layer(screen, 4, true, {0, 0, 0, 0}, 0, 0, 1280, 720);
    screen.desc.handle = 0x1D4;  // a RandR monitor's name atom
    screen.desc.nativeWidth = 1920;
    screen.desc.nativeHeight = 1080;
    VideoSourceRecord& text = list.emplace_back(kvtest::VideoSource(6, "Title", "3f2a9c10-0000-4000-8000-000000000006"));
    Layer(text, 3, true, {0, 0, 0, 0}, 100, 600, 1080, 80);
    text.desc.text = "Live \"now\" <here>";
    text.desc.format = {"DejaVu Sans", 0xFF00FF, 24, 3, 2, -15, 1, 0xFF, 2, 0x00FF00, 3, 0.5f, 1, 5, 3, -10, 10, 0};
    VideoSourceRecord& ipcam = list.emplace_back(kvtest::VideoSource(7, "Door", "3f2a9c10-0000-4000-8000-000000000007"));
    Layer(ipcam, 2, true, {0, 0, 0, 0}, 0, 0, 320, 240);
    ipcam.desc.path = "rtsp://cam.local:554/stream?a=1&b=2";
    VideoSourceRecord& page = list.emplace_back(kvtest::VideoSource(8, "Page", "3f2a9c10-0000-4000-8000-000000000008"));
    Layer(page, 1, true, {0, 0, 0, 0}, 0, 0, 1280, 720);
    page.desc.path = "https://example.com/overlay?x=1";
    VideoSourceRecord& plugin = list.emplace_back(kvtest::VideoSource(9, "Plug-in", "3f2a9c10-0000-4000-8000-000000000009"));
    Layer(plugin, 0, true, {0, 0, 0, 0}, 0, 0, 640, 480);
    kvtest::AddParam(plugin.params, "external_id", [](capture::IParam& p) { p.setString("plug-1"); });
    return list;
}

class SceneFileTest : public kvtest::ScratchTest {
protected:
    // Scene 1 holds every video type and the canvas effects; scene 2 a monitor and every audio
    // type, the media file's sound among them.
    void MakeGoldenProject(CProject& project) {
        project.name = "Golden";
        project.AddScene(nullptr);
        project.scenes[0]->id = "0b7e6f1c-2a6e-4c55-9a43-000000000001";
        project.scenes[1]->id = "0b7e6f1c-2a6e-4c55-9a43-000000000002";
        kvtest::VideoCalls& first = *fakes_.videos[0];
        first.active = true;
        first.canvas = CanvasWithEffects();
        first.sources = EveryVideoType();
        kvtest::VideoCalls& second = *fakes_.videos[1];
        second.canvas.frameRate = 29.97f;
        second.canvas.width = 1920;
        second.canvas.height = 1080;
        second.sources.push_back(std::move(EveryVideoType()[4]));
        acapture::CAudioContext& audio = *project.scenes[1]->audioContext;
        auto* mike = dynamic_cast<acapture::IMicrophone*>(audio.createSource(0x4000));
        mike->setName("Mic");
        mike->setDevicePath("alsa_input.usb-mic.analog-stereo");
        mike->setDeviceId("2");
        mike->setVolume(80);
        audio.createSource(0x4001)->setName("System sound");
        auto* file = dynamic_cast<acapture::IAudioFile*>(audio.createSource(0x4002));
        file->setName("Song");
        file->setPath("/home/u/Music/song one.mp3");
        file->setVolume(70);
        audio.createSource(0x4003)->setName("Clip sound");
    }
    std::vector<SourceDesc> ExpectedRecords(int32_t scene) {
        std::vector<SourceDesc> list;
        std::vector<VideoSourceRecord> video = EveryVideoType();
        if (scene == 1) video = {std::move(video[4])};
        for (const VideoSourceRecord& record : video) {
            SourceDesc desc = record.desc;
            // What the file holds of a record but never reads back.
            desc.nativeWidth = desc.nativeHeight = 0;
            if (record.type != 1) {
                desc.captureWidth = 1280;
                desc.captureHeight = 720;
            }
            desc.mediaDuration = 0;
            list.push_back(desc);
        }
        if (scene == 0) {
            list[0].properties = {{"brightness", {"-5"}}};
            list[2].properties = {{"images", {"/p/1.png", "/p/2.jpg"}}, {"interval", {"1.500000"}},
                                  {"none", {""}}, {"scroll", {""}}};
            list[8].properties = {{"external_id", {"plug-1"}}};
            return list;
        }
        SourceDesc mike, system, file;
        mike.kind = kSourceMicrophone;
        mike.name = "Mic";
        mike.path = "alsa_input.usb-mic.analog-stereo";
        mike.id = "2";
        mike.volume = 0.8f;
        system.kind = kSourceSystemAudio;
        system.name = "System sound";
        file.kind = kSourceAudioFile;
        file.name = "Song";
        file.path = "/home/u/Music/song one.mp3";
        file.volume = 0.7f;
        list.insert(list.end(), {mike, system, file});
        return list;
    }

    kvtest::SceneFakes fakes_;
    platform::sys::ManualClock clock_{int64_t{1000} * 1000000};
};

}  // namespace

TEST_F(SceneFileTest, TwoScenesAreWrittenAsTheCheckedInFileAndReadBackIntoTheSameRecords) {
    NameRestreamPreset();  // the restream preset is the default one, which a save leaves out
    const std::string file = (dir_ / "golden.xml").string();
    {
        CProject project(clock_);
        MakeGoldenProject(project);
        ASSERT_TRUE(project.Save(false, file));
    }
    EXPECT_EQ(kvtest::ReadFile(file), kvtest::ReadFile(kvtest::SourceDir() / kGolden));

    fakes_.newCanvas = CanvasWithEffects();
    for (EffectRecord& effect : fakes_.newCanvas.effects)
        for (EffectPropertyRecord& p : effect.properties) p.value = p.defaultValue, p.position = EffectPropertyRecord::kNoPosition;
    CProject loaded(clock_);
    const size_t before = fakes_.videos.size();
    ASSERT_TRUE(loaded.Load((kvtest::SourceDir() / kGolden).string()));
    ASSERT_EQ(loaded.scenes.size(), 2u);
    EXPECT_EQ(loaded.scenes[0]->id, "0b7e6f1c-2a6e-4c55-9a43-000000000001");
    EXPECT_EQ(loaded.scenes[1]->name, "Scene 2");
    for (int32_t scene = 0; scene < 2; ++scene) {
        const std::vector<SourceDesc> want = ExpectedRecords(scene);
        const std::vector<SourceDesc>& got = loaded.pendingSources[scene];
        ASSERT_EQ(got.size(), want.size()) << "scene " << scene;
        for (size_t i = 0; i < want.size(); ++i)
            EXPECT_EQ(kvtest::ReadFields(got[i]), kvtest::ReadFields(want[i])) << "scene " << scene << " record " << i;
    }
    // The canvas settings reached the new scenes' video at once.
    const kvtest::VideoCalls& first = *fakes_.videos[before];
    const kvtest::VideoCalls& second = *fakes_.videos[before + 1];
    EXPECT_TRUE(first.active);
    EXPECT_FALSE(second.active);
    EXPECT_EQ(second.canvas.width, 1920);
    EXPECT_FLOAT_EQ(second.frameRate, 29.97f);
    const CanvasRecord written = CanvasWithEffects();
    ASSERT_EQ(first.canvas.effects.size(), written.effects.size());
    for (size_t e = 0; e < written.effects.size(); ++e) {
        EXPECT_EQ(first.canvas.effects[e].enabled, written.effects[e].enabled);
        for (size_t p = 0; p + 1 < written.effects[e].properties.size(); ++p) {
            const EffectPropertyRecord& want = written.effects[e].properties[p];
            const EffectPropertyRecord& got = first.canvas.effects[e].properties[p];
            EXPECT_EQ(got.value, want.value) << want.name;
            EXPECT_EQ(got.text, want.text) << want.name;
            EXPECT_EQ(got.position, want.position) << want.name;
        }
    }
}

// A save used to write no "scenes" at all, so an autosave erased the scenes of a file made
// elsewhere. A load followed by a save keeps every scene, source and effect.
TEST_F(SceneFileTest, ALoadAndASaveKeepEveryElementOfTheScenes) {
    const kvtest::NotReadBack notRead = {"screen>size", "image>size", "video>size", "video>fps", "video>length",
                                         "param@type", "param@min", "param@max", "param@step"};
    for (const char* name : {"tests/project/data/two_scenes.xml", "bench/e2e_project.xml"}) {
        SCOPED_TRACE(name);
        const std::string file = (dir_ / "copy.xml").string();
        fs::copy_file(kvtest::SourceDir() / name, file, fs::copy_options::overwrite_existing);
        fakes_.newCanvas = CanvasWithEffects();
        CProject project(clock_);
        ASSERT_TRUE(project.Load(file));
        kvtest::RestoreSources(project, fakes_);
        ASSERT_TRUE(project.Save(true, std::nullopt));

        kestrava::CXmlNode original, saved;
        kvtest::ReadDocument(dir_ / "a.xml", kvtest::ReadFile(kvtest::SourceDir() / name), original);
        kvtest::ReadDocument(dir_ / "b.xml", kvtest::ReadFile(file), saved);
        const kestrava::CXmlNode* want = original.FindFirst("scenes");
        const kestrava::CXmlNode* got = saved.FindFirst("scenes");
        ASSERT_NE(got, nullptr);
        std::string where;
        EXPECT_TRUE(kvtest::ElementsKept(*want, *got, notRead, where)) << "lost: " << where;
    }
}
