// The skin smoother on whole frames: work sizes, radius range, frames it must leave alone, when
// faces are looked for and how a face teaches the tone, and the face cascade file.
#include "video/compositor/skin/skin_smoother.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "base/app_folders.h"
#include "base/app_settings.h"
#include "base/logfile.h"
#include "platform/gfx/draw.h"
#include "video/compositor/canvas.h"
#include "video/compositor/effects/unsharp_effects.h"
#include "video/compositor/layer.h"
#include "video/compositor/video_context.h"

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

// A webcam-like 640 x 360 picture: a skin-coloured face on a blue-grey wall, dark eyes and a
// red mouth, all under camera grain (a luminance noise of about 10 levels).
struct FacePicture {
    static constexpr int kW = 640, kH = 360;
    struct Feature {
        cv::Point centre;
        cv::Size axes;
        cv::Vec3b rgb;
    };
    const Feature eyes[2] = {{{275, 150}, {18, 9}, {50, 35, 30}}, {{365, 150}, {18, 9}, {50, 35, 30}}};
    const Feature mouth = {{320, 255}, {40, 11}, {150, 50, 55}};
    const cv::Rect cheeks[2] = {{250, 185, 40, 35}, {350, 185, 40, 35}};
    cv::Mat clean = cv::Mat(kH, kW, CV_8UC3);  // RGB without grain
    Frame frame;

    FacePicture() {
        clean.setTo(cv::Scalar(70, 90, 120));
        cv::ellipse(clean, {320, 180}, {115, 155}, 0, 0, 360, cv::Scalar(205, 150, 120), cv::FILLED);
        for (const Feature& f : {eyes[0], eyes[1], mouth}) cv::ellipse(clean, f.centre, f.axes, 0, 0, 360, cv::Scalar(f.rgb[0], f.rgb[1], f.rgb[2]), cv::FILLED);
        std::mt19937 rng(7);
        std::normal_distribution<float> grain(0.0f, 10.0f);
        frame = MakeFrame(kW, kH, [&](int x, int y) {
            const cv::Vec3b c = clean.at<cv::Vec3b>(y, x);
            const float g = grain(rng);
            return cv::Vec3b(cv::saturate_cast<uint8_t>(c[0] + g), cv::saturate_cast<uint8_t>(c[1] + g),
                             cv::saturate_cast<uint8_t>(c[2] + g));
        });
    }

    // The luminance (0.299 R + 0.587 G + 0.114 B) of a BGRA picture.
    static cv::Mat Luma(const uint8_t* bgra, ptrdiff_t stride) {
        cv::Mat grey;
        cv::cvtColor(cv::Mat(kH, kW, CV_8UC4, const_cast<uint8_t*>(bgra), size_t(stride)), grey, cv::COLOR_BGRA2GRAY);
        cv::Mat out;
        grey.convertTo(out, CV_32F);
        return out;
    }
    // The grain left on the cheeks: the standard deviation of the luminance there.
    double cheekNoise(const cv::Mat& luma) const {
        double sum = 0;
        for (const cv::Rect& r : cheeks) {
            cv::Scalar mean, deviation;
            cv::meanStdDev(luma(r), mean, deviation);
            sum += deviation[0];
        }
        return sum / 2;
    }
    // The mean luminance just inside each feature and on a ring of skin just outside it: where
    // the edges of the eyes and the mouth stand.
    std::vector<double> edgeLevels(const cv::Mat& luma) const {
        std::vector<double> levels;
        for (const Feature& f : {eyes[0], eyes[1], mouth}) {
            cv::Mat inside(kH, kW, CV_8UC1, cv::Scalar(0)), ring(kH, kW, CV_8UC1, cv::Scalar(0));
            cv::ellipse(inside, f.centre, f.axes - cv::Size(2, 2), 0, 0, 360, cv::Scalar(255), cv::FILLED);
            cv::ellipse(ring, f.centre, f.axes + cv::Size(6, 6), 0, 0, 360, cv::Scalar(255), cv::FILLED);
            cv::ellipse(ring, f.centre, f.axes + cv::Size(2, 2), 0, 0, 360, cv::Scalar(0), cv::FILLED);
            levels.push_back(cv::mean(luma, inside)[0]);
            levels.push_back(cv::mean(luma, ring)[0]);
        }
        return levels;
    }
};

// The face drawn by a webcam layer of a scene whose Skin Smoother has the radius: the same
// frame twice, so the shown one is smoothed with the tone already learned.
cv::Mat ShownFace(const FacePicture& face, int32_t radius) {
    vcapture::CVideoContext* context = new vcapture::CVideoContext();
    context->getCanvas()->getSkinSmoothing()->getProperties()[0].value = radius;
    platform::gfx::Surface target(FacePicture::kW, FacePicture::kH);
    {
        vcapture::CMMFLayer layer(context);
        layer.setKind(1);
        layer.setSize({FacePicture::kW, FacePicture::kH});
        for (int i = 0; i < 2; ++i) {
            layer.sendFrame(face.frame.bgra.data(), FacePicture::kW, FacePicture::kH, vcapture::kPixelBgra32, nullptr);
            vcapture::CMMFLayer::init(&layer);
        }
        platform::gfx::Clear(target.View(), 0xFF000000);
        vcapture::CMMFLayer::draw(&layer, target.View());
    }
    context->deleteContext();
    return FacePicture::Luma(target.Data(), target.Stride());
}

// Every step up the slider smooths the cheeks more; at the top the grain is halved or better,
// and the eyes and the mouth keep their edges: inside and just outside them the levels move
// by less than 2.
TEST(SkinSmoother, ALargerSettingSmoothsMoreAndKeepsTheEdges) {
    const FacePicture face;
    const cv::Mat original = FacePicture::Luma(face.frame.bgra.data(), FacePicture::kW * 4);
    const double grain = face.cheekNoise(original);
    const std::vector<double> edges = face.edgeLevels(original);
    ASSERT_GT(grain, 8.0);
    double before = grain;
    for (int32_t radius = 1; radius <= 10; ++radius) {
        const cv::Mat shown = ShownFace(face, radius);
        const double noise = face.cheekNoise(shown);
        EXPECT_LT(noise, before) << "radius " << radius;
        before = noise;
        if (radius == 10) {
            EXPECT_LE(noise, grain / 2);
            const std::vector<double> after = face.edgeLevels(shown);
            for (size_t i = 0; i < edges.size(); ++i) EXPECT_NEAR(after[i], edges[i], 2.0) << "edge level " << i;
        }
    }
}

std::string LogSince(uintmax_t start) {
    std::stringstream text;
    text << std::ifstream(g_logfile.Path(), std::ios::binary).rdbuf();
    const std::string all = text.str();
    return all.size() > start ? all.substr(start) : std::string();
}

// The cascade: the data folder's "haar.xml" (which the user, or anyone with the user's rights,
// can change) is never read; a file is loaded only when the settings table names it, and a
// missing, damaged or empty one leaves the embedded cascade, which this test program lacks:
// then the failure is logged and nothing is ever found.
TEST(CascadeFaceDetector, LoadsOnlyTheCascadeTheSettingsNameOrLogsAndFindsNothing) {
    const std::filesystem::path usable = "/usr/share/opencv4/haarcascades/haarcascade_frontalface_default.xml";
    const std::filesystem::path folder = std::filesystem::path(GetUserDataFolder());
    const std::filesystem::path named = folder / "named.xml";
    const std::filesystem::path table = folder / "settings.tsv";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(usable, folder / "haar.xml", std::filesystem::copy_options::overwrite_existing);
    struct Case {
        const char* name;
        std::string setting;
        std::function<void()> arrange;
        bool logged;
    };
    const Case cases[] = {
        {"no setting: the data folder's usable file stays unread", "", [] {}, true},
        {"named and usable", named.string(),
         [&] { std::filesystem::copy_file(usable, named, std::filesystem::copy_options::overwrite_existing); }, false},
        {"named and missing", named.string(), [&] { std::filesystem::remove(named); }, true},
        {"named and damaged", named.string(), [&] { std::ofstream(named) << "<opencv_storage><cascade>"; }, true},
        {"named and empty", named.string(), [&] { std::ofstream(named).flush(); }, true},
    };
    for (const Case& c : cases) {
        c.arrange();
        std::ofstream(table) << vcapture::skin::kFaceCascadeSetting << "\t" << c.setting << "\n";
        LoadAppSettings(table);
        const uintmax_t start = std::filesystem::exists(g_logfile.Path()) ? std::filesystem::file_size(g_logfile.Path()) : 0;
        skin::CascadeFaceDetector detector;
        EXPECT_EQ(LogSince(start).find("Error loading face haar cscades") != std::string::npos, c.logged) << c.name;
        EXPECT_TRUE(detector.detect(cv::Mat(126, 224, CV_8UC1, cv::Scalar(128))).empty()) << c.name;
    }
    LoadAppSettings(DefaultAppSettingsFile());
    for (const auto& file : {named, table, folder / "haar.xml"}) std::filesystem::remove(file);
}

}  // namespace
