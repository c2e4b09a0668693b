// Adding pictures, slideshows, video files and texts with the real sources: files written by the
// test, placement on the canvas, the slideshow's parameters, a video file's sound track, and the
// sink that carries its sound into a mixer.
#include <strings.h>

#include <fstream>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "app_fixture.h"
#include "audio/audio_context.h"
#include "audio/audio_track.h"
#include "base/protocol/codes.h"
#include "tests/video/sources/media_file_fixtures.h"
#include "video/compositor/canvas.h"
#include "video/compositor/layer.h"
#include "video/sources/image_file_source.h"
#include "video/sources/source_kinds.h"
#include "video/sources/text_source.h"

using namespace kestrava;

namespace {

struct Kinds {
    Kinds() { vcapture::RegisterSourceKinds(); }
};

struct MediaSourcesFixture : Kinds, kvtest::AppFixture {
    MediaSourcesFixture() { logStart = kvtest::LogText().size(); }

    std::string Picture(const std::string& name, int32_t width, int32_t height) {
        const std::string path = (home.Root() / name).string();
        EXPECT_TRUE(cv::imwrite(path, cv::Mat(height, width, CV_8UC3, cv::Scalar(20, 120, 220))));
        return path;
    }
    vcapture::ICaptureSource* Source(int32_t index) { return ActiveContext().getSources()->at(index); }
    int32_t SourceCount() { return ActiveContext().getSources()->size(); }
    vcapture::LayerSize LayerSize(int32_t index) { return Source(index)->getLayer()->getSize(); }
    vcapture::LayerPoint LayerPosition(int32_t index) { return Source(index)->getLayer()->getPosition(); }
    // The source's parameter of that name, never adding one.
    static const capture::IParam* Param(vcapture::ICaptureSource& source, const char* name) {
        for (capture::IParam* param : capture::CollectionRange(*source.getParams()))
            if (strcasecmp(param->getName(), name) == 0) return param;
        return nullptr;
    }
    acapture::CAudioContext& Audio() { return *app->GetActiveAudioContext(); }

    size_t logStart = 0;
};

TEST_F(MediaSourcesFixture, APictureKeepsItsSizeWhenItFitsAndIsFittedWhenNot) {
    struct Case {
        const char* name;
        int32_t width, height;
        vcapture::LayerSize size;
        vcapture::LayerPoint position;
    } const cases[] = {
        {"larger than the canvas", 3840, 2160, {1920, 1080}, {0, 0}},
        {"smaller", 640, 480, {640, 480}, {640, 300}},
        {"the canvas's own size", 1920, 1080, {1920, 1080}, {0, 0}},
        {"too tall only", 1000, 2160, {500, 1080}, {710, 0}},
    };
    Canvas().setSize({1920, 1080});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ActiveContext().getSources()->clear();
        SourceDesc record;
        record.kind = kSourceImages;
        record.name = "Logo";
        record.path = Picture(std::string(c.name) + ".png", c.width, c.height);
        EXPECT_EQ(Action(ACTION_ADD_IMAGES, &record), 0);
        ASSERT_EQ(SourceCount(), 1);
        vcapture::ICaptureSource* image = Source(0);
        EXPECT_EQ(image->getType(), vcapture::kKindImageFiles);
        EXPECT_EQ(record.id, image->getId()) << "an empty record id takes the source's";
        EXPECT_STREQ(image->getName(), "Logo");
        EXPECT_EQ(image->getPath(), record.path);
        EXPECT_TRUE(image->isRunning());
        EXPECT_EQ(LayerSize(0), c.size);
        EXPECT_TRUE(LayerPosition(0) == c.position) << LayerPosition(0).x << "," << LayerPosition(0).y;
    }
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_TRUE(Project().changed);
}

TEST_F(MediaSourcesFixture, AGivenIdBecomesTheSources) {
    SourceDesc record;
    record.kind = kSourceImages;
    record.id = "picture-1";
    record.path = Picture("given.png", 64, 48);
    Action(ACTION_ADD_IMAGES, &record);
    ASSERT_EQ(SourceCount(), 1);
    EXPECT_STREQ(Source(0)->getId(), "picture-1");
}

TEST_F(MediaSourcesFixture, TheSamePictureAddedTwiceGivesTwoLayers) {
    const std::string path = Picture("twice.png", 64, 48);
    for (int i = 0; i < 2; ++i) {
        SourceDesc record;
        record.kind = kSourceImages;
        record.path = path;
        Action(ACTION_ADD_IMAGES, &record);
    }
    ASSERT_EQ(SourceCount(), 2);
    EXPECT_STRNE(Source(0)->getId(), Source(1)->getId());
    EXPECT_TRUE(Source(0)->isRunning());
    EXPECT_TRUE(Source(1)->isRunning());
}

TEST_F(MediaSourcesFixture, AMissingFileAddsNothing) {
    struct Case {
        uint32_t action;
        const char* line;
    } const cases[] = {
        {ACTION_ADD_IMAGES, "Couldn't add source: image file not found"},
        {ACTION_ADD_VIDEO_FILE, "Couldn't add source: video file not found"},
    };
    for (const Case& c : cases) {
        for (const std::string& path : {std::string(), (home.Root() / "gone.png").string()}) {
            SCOPED_TRACE(c.line + (" '" + path + "'"));
            const size_t from = kvtest::LogText().size();
            SourceDesc record;
            record.path = path;
            Action(c.action, &record);
            EXPECT_EQ(SourceCount(), 0);
            EXPECT_EQ(kvtest::LogCount(c.line, from), 1);
            EXPECT_TRUE(record.id.empty());
        }
    }
    EXPECT_EQ(Audio().getSources()->size(), 0) << "no sound track without its file";
    EXPECT_TRUE(boxes.Boxes().empty());
}

// A file that would show nothing is named, with what is wrong, in one box, and adds no layer.
TEST_F(MediaSourcesFixture, APictureThatShowsNothingIsNamedInOneBoxAndAddsNoLayer) {
    std::vector<uchar> png;
    ASSERT_TRUE(cv::imencode(".png", cv::Mat(2, 2, CV_8UC3, cv::Scalar(1, 2, 3)), png));
    std::vector<uchar> huge = png;  // the header says 20000 x 20000
    for (const size_t at : {size_t(16), size_t(20)}) {
        huge[at + 2] = 0x4e;
        huge[at + 3] = 0x20;
    }
    const std::vector<uchar> cut(png.begin(), png.begin() + 40);
    const std::string gifBody = "GIF89a\x04\x00\x04\x00 not really a picture";
    const struct {
        const char* name;
        std::vector<uchar> bytes;
        const char* reason;
    } cases[] = {
        {"empty.png", {}, "The file is empty."},
        {"huge.png", huge, "The picture is more than 16384 pixels wide or high"},
        {"cut.png", cut, "It is damaged, cut short or not a picture Kestrava reads"},
        {"broken.gif", std::vector<uchar>(gifBody.begin(), gifBody.end()), "It is damaged, cut short"},
        {"text.jpg", std::vector<uchar>{'h', 'e', 'l', 'l', 'o'}, "It is damaged, cut short"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (home.Root() / c.name).string();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(c.bytes.data()),
                                                    std::streamsize(c.bytes.size()));
        const size_t before = boxes.Boxes().size();
        SourceDesc record;
        record.path = path;
        Action(ACTION_ADD_IMAGES, &record);
        EXPECT_EQ(SourceCount(), 0);
        const auto shown = boxes.Boxes();
        ASSERT_EQ(shown.size(), before + 1);
        EXPECT_EQ(shown.back().caption, "Error");
        EXPECT_NE(shown.back().text.find(path), std::string::npos) << shown.back().text;
        EXPECT_NE(shown.back().text.find(c.reason), std::string::npos) << shown.back().text;
    }
}

TEST_F(MediaSourcesFixture, ASlideshowHasItsPicturesAndPaceBeforeItStarts) {
    const std::string first = Picture("one.png", 320, 240);
    const std::string second = Picture("two.png", 640, 360);
    SourceDesc record;
    record.kind = kSourceImages;
    record.path = first;
    record.properties["images"] = {first, second};
    record.properties["interval"] = {"4000"};
    Action(ACTION_ADD_IMAGES, &record);
    ASSERT_EQ(SourceCount(), 1);
    auto* slideshow = dynamic_cast<vcapture::CImageFileSource*>(Source(0));
    ASSERT_NE(slideshow, nullptr);
    // The start read the list: a single picture would have been shown otherwise.
    EXPECT_EQ(slideshow->mode(), vcapture::CImageFileSource::Mode::Slideshow);
    EXPECT_EQ(slideshow->slideCount(), 2u);
    const capture::IParam* interval = Param(*slideshow, "interval");
    ASSERT_NE(interval, nullptr);
    EXPECT_EQ(interval->getType(), capture::IParam::kInt);
    int32_t value = 0;
    interval->getInt(value);
    EXPECT_EQ(value, 4000);
    // Slides are 1280x720: fitted into the 1280x720 canvas whole.
    EXPECT_EQ(LayerSize(0), (vcapture::LayerSize{1280, 720}));
}

TEST_F(MediaSourcesFixture, AnIntervalIsReadAsItsLeadingNumberOrLeftUnset) {
    const std::string picture = Picture("slide.png", 64, 48);
    struct Case {
        std::vector<std::string> interval;
        bool set;
        int32_t value;
    } const cases[] = {
        {{"2500"}, true, 2500},
        {{"  750 ms"}, true, 750},
        {{"+30", "99"}, true, 30},
        {{"2147483647"}, true, 2147483647},
        {{"fast"}, false, 0},
        {{""}, false, 0},
        {{}, false, 0},
        {{"2147483648"}, false, 0},
        {{"-99999999999"}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.interval.empty() ? std::string("(no text)") : c.interval.front());
        ActiveContext().getSources()->clear();
        const size_t from = kvtest::LogText().size();
        SourceDesc record;
        record.kind = kSourceImages;
        record.path = picture;
        record.properties["images"] = {picture};
        record.properties["interval"] = c.interval;
        Action(ACTION_ADD_IMAGES, &record);
        ASSERT_EQ(SourceCount(), 1);
        const capture::IParam* interval = Param(*Source(0), "interval");
        EXPECT_EQ(interval != nullptr, c.set);
        if (interval) {
            int32_t value = 0;
            interval->getInt(value);
            EXPECT_EQ(value, c.value);
        }
        EXPECT_EQ(kvtest::LogCount("Slideshow interval", from), c.set ? 0 : 1);
        EXPECT_TRUE(Source(0)->isRunning());
    }
}

// A video file is opened by its start, so its frame size is not known while it is placed.
TEST_F(MediaSourcesFixture, AVideoFileFillsTheCanvasAndBringsItsSoundTrack) {
    const std::string clip = kvtest::MediaFilePath(kvtest::MediaFile::kShortClip);
    ASSERT_FALSE(clip.empty());
    struct Case {
        int32_t canvasWidth, canvasHeight;
        vcapture::LayerSize size;
    } const cases[] = {{1920, 1080, {1920, 1080}}, {1280, 720, {1280, 720}}, {640, 480, {640, 360}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.canvasWidth);
        ActiveContext().getSources()->clear();
        Audio().getSources()->clear();
        Canvas().setSize({c.canvasWidth, c.canvasHeight});
        SourceDesc record;
        record.kind = kSourceMediaFile;
        record.name = "Intro";
        record.path = clip;
        record.visible = false;
        Action(ACTION_ADD_VIDEO_FILE, &record);
        ASSERT_EQ(SourceCount(), 1);
        vcapture::ICaptureSource* video = Source(0);
        EXPECT_EQ(video->getType(), vcapture::kKindMediaFile);
        EXPECT_EQ(record.id, video->getId());
        EXPECT_STREQ(video->getName(), "Intro");
        EXPECT_EQ(LayerSize(0), c.size);
        EXPECT_EQ(LayerPosition(0).x, (c.canvasWidth - c.size.width) / 2);
        EXPECT_EQ(LayerPosition(0).y, (c.canvasHeight - c.size.height) / 2);
        EXPECT_FALSE(video->isVisible());

        ASSERT_EQ(Audio().getSources()->size(), 1);
        auto* track = dynamic_cast<acapture::CAudioTrack*>(Audio().getSources()->at(0));
        ASSERT_NE(track, nullptr);
        EXPECT_EQ(track->getName(), "Intro");
        EXPECT_EQ(track->path_, clip);
        EXPECT_EQ(video->getSinkCallback(), &VideoFileAudioCallback);
        EXPECT_EQ(video->getSinkTrack(), track->getTrackId());
        EXPECT_EQ(video->getSinkUser(), Audio().getMixer());
        const vcapture::SinkFormat format = video->getSinkFormat();
        EXPECT_EQ(format.sampleRate, 44100u);
        EXPECT_EQ(format.channels, 2);
        EXPECT_EQ(format.bitsPerSample, 16);
        EXPECT_EQ(format.samplesPerBlock, 1024);
    }
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(MediaSourcesFixture, AFileThatIsNoVideoIsShownAndItsSourceStays) {
    SourceDesc record;
    record.name = "Broken";
    record.path = kvtest::MediaFilePath(kvtest::MediaFile::kNotMedia);
    Action(ACTION_ADD_VIDEO_FILE, &record);
    EXPECT_EQ(SourceCount(), 1);
    EXPECT_TRUE(kvtest::WaitUntil([&] { return !boxes.Boxes().empty(); }));
}

// The sink's journal of what it was asked.
class JournalMixer final : public acapture::IAudioMixer {
public:
    void setUserValue(int32_t) override {}
    void setMuteAll(bool) override {}
    bool isMuteAll() override { return false; }
    bool setVolume(int32_t, float) override { return true; }
    float getVolume(int32_t) override { return 1.0f; }
    void setMuted(int32_t track, bool muted) override {
        calls.push_back((muted ? "mute " : "unmute ") + std::to_string(track));
    }
    void removeTrack(int32_t track) override { calls.push_back("remove " + std::to_string(track)); }
    bool pushSamples(int32_t track, const void*, size_t bytes, const AudioLevelInfo*, bool invert) override {
        calls.push_back("push " + std::to_string(track) + " " + std::to_string(bytes) + (invert ? " inverted" : ""));
        return true;
    }
    std::vector<std::string> calls;
};

TEST(VideoFileSound, BlocksArePushedAndFlagsChangeTheTrackInOrderOfPrecedence) {
    const std::vector<uint8_t> samples(4096);
    struct Case {
        uint32_t flags;
        const char* call;
    } const cases[] = {
        {0, "push 16385 4096"}, {2, "mute 16385"}, {4, "unmute 16385"}, {1, "remove 16385"},
        {2 | 4 | 1, "mute 16385"}, {4 | 1, "unmute 16385"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        JournalMixer mixer;
        const vcapture::SinkBlock block{samples.data(), 4096, 0, 23.2, 16385, c.flags};
        VideoFileAudioCallback(&block, &mixer);
        EXPECT_EQ(mixer.calls, std::vector<std::string>{c.call});
    }
    const vcapture::SinkBlock block{samples.data(), 4096, 0, 23.2, 16385, 0};
    VideoFileAudioCallback(&block, nullptr);
    JournalMixer mixer;
    VideoFileAudioCallback(nullptr, &mixer);
    EXPECT_TRUE(mixer.calls.empty());
}

TEST_F(MediaSourcesFixture, ATextTakesItsRecordsPlaceOrIsFitted) {
    Canvas().setSize({1920, 1080});
    struct Case {
        const char* name;
        std::string text;
        int32_t x, y, width, height;
        vcapture::LayerSize size;
        vcapture::LayerPoint position;
    } const cases[] = {
        {"placed", "Live from the studio", 16, 980, 420, 84, {420, 84}, {16, 980}},
        {"no width: fitted", "No width", 16, 980, 0, 84, {1920, 1080}, {0, 0}},
        {"no size: fitted", "", 0, 0, 0, 0, {1920, 1080}, {0, 0}},
        {"a long text", std::string(100000, 'x'), 5, 6, 70, 80, {70, 80}, {5, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ActiveContext().getSources()->clear();
        SourceDesc record;
        record.kind = kSourceText;
        record.name = c.name;
        record.text = c.text;
        record.format.face = "Liberation Sans";
        record.format.size = 48;
        record.x = c.x;
        record.y = c.y;
        record.width = c.width;
        record.height = c.height;
        Action(ACTION_ADD_TEXT, &record);
        ASSERT_EQ(SourceCount(), 1);
        auto* text = dynamic_cast<vcapture::ITextSource*>(Source(0));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(record.id, text->getId());
        EXPECT_STREQ(text->getName(), c.name);
        EXPECT_EQ(text->getText(), c.text);
        EXPECT_EQ(text->getFormat().face, "Liberation Sans");
        EXPECT_EQ(LayerSize(0), c.size);
        EXPECT_TRUE(LayerPosition(0) == c.position) << LayerPosition(0).x << "," << LayerPosition(0).y;
    }
    EXPECT_TRUE(boxes.Boxes().empty());
}

}  // namespace
