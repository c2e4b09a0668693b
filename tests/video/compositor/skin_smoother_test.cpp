// The skin smoother on whole frames: work sizes, radius range, frames it must leave alone, when
// faces are looked for and how a face teaches the tone, and the face cascade file.
#include "video/compositor/skin/skin_smoother.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

#include "base/app_folders.h"
#include "base/logfile.h"

using vcapture::SkinSmoother;
namespace skin = vcapture::skin;

namespace {

// Gives the rectangles the test chooses and counts the pictures it was shown.
class ScriptedFaces : public skin::IFaceDetector {
public:
    explicit ScriptedFaces(std::vector<cv::Rect> faces = {}) : faces_(std::move(faces)) {}
    std::vector<cv::Rect> detect(const cv::Mat& grey) override {
        shown->push_back(grey.size());
        return faces_;
    }
    std::shared_ptr<std::vector<cv::Size>> shown = std::make_shared<std::vector<cv::Size>>();

private:
    std::vector<cv::Rect> faces_;
};

struct Frame {
    int width, height;
    std::vector<uint8_t> bgra;
    platform::gfx::ConstImageView view() const { return {bgra.data(), width, height, ptrdiff_t(width) * 4}; }
};

// colourAt(x, y) gives the RGB of each pixel.
Frame MakeFrame(int width, int height, const std::function<cv::Vec3b(int, int)>& colourAt) {
    Frame frame{width, height, std::vector<uint8_t>(size_t(width) * size_t(height) * 4)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const cv::Vec3b rgb = colourAt(x, y);
            uint8_t* p = frame.bgra.data() + 4 * (size_t(y) * size_t(width) + size_t(x));
            p[0] = rgb[2], p[1] = rgb[1], p[2] = rgb[0], p[3] = 255;
        }
    return frame;
}

// Skin shading slowly downwards on the left two thirds, blue on the right.
Frame SkinBesideBlue(int width, int height) {
    return MakeFrame(width, height, [&](int x, int y) {
        const int shade = 20 * y / height;
        return x < width * 2 / 3 ? cv::Vec3b(uint8_t(210 - shade), uint8_t(150 - shade), uint8_t(120 - shade))
                                 : cv::Vec3b(40, 70, 190);
    });
}

SkinSmoother MakeSmoother(std::vector<cv::Rect> faces = {}) {
    return SkinSmoother(std::make_unique<ScriptedFaces>(std::move(faces)));
}

TEST(SkinSmoother, AnalysesEveryFrameAt480PixelsWide) {
    struct Case {
        int width, height;
        int workHeight;  // 0: left alone
    };
    const Case cases[] = {
        {1920, 1080, 270}, {1280, 720, 270}, {640, 480, 360}, {641, 481, 360}, {32, 18, 270},
        {3, 1, 160},       {1000, 1, 0},      {2, 16384, 0},   {1, 1, 480},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        SkinSmoother smoother = MakeSmoother();
        const Frame frame = SkinBesideBlue(c.width, c.height);
        platform::gfx::Surface overlay;
        const bool drawn = smoother.Process(frame.view(), 5, overlay);
        EXPECT_EQ(smoother.workHeight(), c.workHeight);
        if (drawn) {
            EXPECT_EQ(overlay.Size(), (platform::gfx::SizeI{480, c.workHeight}));
        }
        if (c.workHeight == 0) {
            EXPECT_FALSE(drawn);
        }
    }
}

TEST(SkinSmoother, RadiusOutsideOneToThirtyLeavesTheFrameAloneForThatFrame) {
    SkinSmoother smoother = MakeSmoother();
    const Frame frame = SkinBesideBlue(640, 360);
    struct Case {
        int radius;
        bool drawn;
    };
    for (const Case& c : {Case{0, false}, Case{1, true}, Case{5, true}, Case{6, true}, Case{30, true},
                          Case{31, false}, Case{-1, false}, Case{2, true}}) {
        platform::gfx::Surface overlay;
        EXPECT_EQ(smoother.Process(frame.view(), c.radius, overlay), c.drawn) << c.radius;
        EXPECT_EQ(smoother.radius(), c.drawn ? c.radius : 0) << c.radius;
        EXPECT_EQ(overlay.Empty(), !c.drawn) << c.radius;
    }
}

// Frames with nothing to learn or to divide by: no overlay, whatever the radius.
TEST(SkinSmoother, DarkAndSingleColourFramesGetNoOverlay) {
    const std::pair<const char*, cv::Vec3b> cases[] = {
        {"dark", {30, 30, 30}}, {"black", {0, 0, 0}}, {"one skin colour", {200, 140, 115}}, {"white", {255, 255, 255}}};
    for (const auto& [name, colour] : cases) {
        SkinSmoother smoother = MakeSmoother();
        const Frame frame = MakeFrame(320, 180, [&](int, int) { return colour; });
        for (const int radius : {3, 12}) {
            platform::gfx::Surface overlay;
            EXPECT_FALSE(smoother.Process(frame.view(), radius, overlay)) << name;
            EXPECT_TRUE(overlay.Empty()) << name;
        }
    }
}

TEST(SkinSmoother, SkinIsCoveredAndTheBackgroundIsNot) {
    SkinSmoother smoother = MakeSmoother();
    const Frame frame = SkinBesideBlue(960, 540);
    platform::gfx::Surface overlay;
    ASSERT_TRUE(smoother.Process(frame.view(), 5, overlay));
    const auto alphaAt = [&](int x, int y) { return overlay.Row(y)[4 * x + 3]; };
    EXPECT_GT(alphaAt(100, 135), 100);
    EXPECT_EQ(alphaAt(400, 135), 0);
    // Within the radius of a border nothing is drawn.
    EXPECT_EQ(alphaAt(3, 135), 0);
    EXPECT_EQ(alphaAt(100, 2), 0);
}

// Faces are looked for at frame 20 and every 60th on a 224-wide grey picture.
TEST(SkinSmoother, LooksForFacesAtFrameTwentyAndEverySixtieth) {
    auto detector = std::make_unique<ScriptedFaces>();
    const auto shown = detector->shown;
    SkinSmoother smoother(std::move(detector));
    const Frame frame = SkinBesideBlue(1280, 720);
    std::vector<int> detectedAt;
    for (int n = 1; n <= 180; ++n) {
        const size_t before = shown->size();
        platform::gfx::Surface overlay;
        smoother.Process(frame.view(), 4, overlay);
        if (shown->size() != before) detectedAt.push_back(n);
    }
    EXPECT_EQ(detectedAt, (std::vector<int>{20, 60, 120, 180}));
    for (const cv::Size& size : *shown) EXPECT_EQ(size, cv::Size(224, 126));
}

// A face teaches the tone from its rectangle grown 5 rows upwards, unless it touches the top.
// The frame has shaded blue rows above reddish skin rows; the rectangle's red median tells
// whether the blue rows were taken in.
TEST(SkinSmoother, AFaceTeachesTheToneAndNearTheTopIsNotExtended) {
    struct Case {
        const char* name;
        cv::Rect face;    // in the 224-wide detection picture
        int blueRows[2];  // rows of the 480-wide frame that are blue, the others skin
        int red;          // learned chromaticity red
    };
    // Detection 2 -> work 4 (kept), 10 -> 21 (grown to 16).
    const Case cases[] = {
        {"low face grown over the blue", {10, 10, 4, 2}, {16, 21}, 63},
        {"low face without blue above", {10, 10, 4, 2}, {0, 4}, 127},
        {"face at the top kept", {10, 2, 4, 2}, {0, 4}, 127},
    };
    for (const Case& c : cases) {
        SkinSmoother smoother = MakeSmoother({c.face});
        const Frame frame = MakeFrame(480, 270, [&](int, int y) {
            return y >= c.blueRows[0] && y < c.blueRows[1] ? cv::Vec3b(100, 100, 200) : cv::Vec3b(200, 100, 100);
        });
        for (int n = 0; n < 20; ++n) {
            platform::gfx::Surface overlay;
            smoother.Process(frame.view(), 5, overlay);
        }
        EXPECT_EQ(smoother.tone().red, c.red) << c.name;
        EXPECT_EQ(smoother.tone().green, 63) << c.name;
    }
}

std::string LogSince(uintmax_t start) {
    std::stringstream text;
    text << std::ifstream(g_logfile.Path(), std::ios::binary).rdbuf();
    const std::string all = text.str();
    return all.size() > start ? all.substr(start) : std::string();
}

// The cascade file: a usable one is loaded; a missing or damaged one (the embedded copy is not
// in this program) is logged, and nothing is ever found.
TEST(CascadeFaceDetector, LoadsTheDataFolderCascadeOrLogsAndFindsNothing) {
    const std::filesystem::path file = std::filesystem::path(GetUserDataFolder()) / "haar.xml";
    struct Case {
        const char* name;
        std::function<void()> arrange;
        bool logged;
    };
    const Case cases[] = {
        {"missing", [&] { std::filesystem::remove(file); }, true},
        {"damaged", [&] { std::ofstream(file) << "<opencv_storage><cascade>"; }, true},
        {"empty", [&] { std::ofstream(file).flush(); }, true},
        {"usable",
         [&] {
             std::filesystem::copy_file("/usr/share/opencv4/haarcascades/haarcascade_frontalface_default.xml", file,
                                        std::filesystem::copy_options::overwrite_existing);
         },
         false},
    };
    for (const Case& c : cases) {
        c.arrange();
        const uintmax_t start = std::filesystem::exists(g_logfile.Path()) ? std::filesystem::file_size(g_logfile.Path()) : 0;
        skin::CascadeFaceDetector detector;
        EXPECT_EQ(LogSince(start).find("Error loading face haar cscades") != std::string::npos, c.logged) << c.name;
        EXPECT_TRUE(detector.detect(cv::Mat(126, 224, CV_8UC1, cv::Scalar(128))).empty()) << c.name;
    }
    std::filesystem::remove(file);
}

}  // namespace
