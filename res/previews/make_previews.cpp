// Draws the effect gallery's pictures into the resource folder's preview folder:
//   <out>/<group>/<effect>.jpg       a sample scene through each post-effect of a gallery group,
//                                    set so that the effect shows
//   <out>/Transitions/<item>.jpg     a frame from the middle of each scene transition, from a
//                                    day scene to a night scene ("None": the hard cut, split)
// The effects are the canvas's own post-effects on the raster kernels; pictures are 320 x 180.
// Usage: kv_make_previews <out folder>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "platform/gfx/device_context.h"
#include "platform/gfx/draw.h"
#include "platform/gfx/effect_chain.h"
#include "video/compositor/effect_commands.h"
#include "video/compositor/effects/d2d_effect.h"
#include "video/compositor/effects/effect_transition.h"
#include "video/compositor/post_effects.h"

namespace {

namespace fs = std::filesystem;
namespace gfx = platform::gfx;

constexpr int kW = 320, kH = 180;
constexpr float kFrameRate = 30.0f;

// Property values that make each effect visible on the sample; effects not listed that have
// properties get their first property three quarters of the way to its far end.
const std::map<std::string, std::map<std::string, int32_t>>& Settings() {
    // The transfer tables pack their entries as bytes in hundredths, first entry highest.
    static const std::map<std::string, std::map<std::string, int32_t>> settings = {
        {"Contrast", {{"Amount", 85}}},
        {"Brightness", {{"Amount", 150}}},
        {"Color Balance", {{"Red", 60}, {"Blue", -50}}},
        {"Saturation", {{"Amount", 200}}},
        {"Gamma", {{"Gamma", 150}}},
        {"Exposure", {{"Exposure", 80}}},
        {"Highlights & Shadows", {{"Highlights", -80}, {"Shadows", 80}, {"Clarity", 60}}},
        {"Temperature & Tint", {{"Temperature", 90}, {"Tint amount", 40}}},
        {"Sharpen", {{"Amount", 100}}},
        {"Blur", {{"Amount", 6}}},
        {"Directional Blur", {{"Radius", 10}, {"Angle", 30}}},
        {"Skin Smoother", {{"Radius", 6}}},
        {"Discrete Transfer", {{"Red", 0x00326464}, {"Green", 0x64643200}, {"Blue", 0x00640064}}},
        {"Linear Transfer", {{"Red Slope", 160}, {"Green Intercept", 130}, {"Blue Slope", 40}}},
        {"Table Transfer", {{"Red", 0x6400}, {"Green", 0x1E64}, {"Blue", 0x6432}}},
        {"Hue Rotation", {{"Angle", 150}}},
        {"Morphology", {{"Width", 6}, {"Height", 6}}},
        {"Posterize", {{"Red steps", 2}, {"Green steps", 2}, {"Blue steps", 2}}},
        {"Sepia", {{"Intensity", 100}}},
        {"Vignette", {{"Transition Size", 60}, {"Strength", 90}}},
        {"Turbulence", {{"Amount", 40}}},
    };
    return settings;
}

cv::Scalar Mix(const cv::Scalar& a, const cv::Scalar& b, double t) { return a * (1.0 - t) + b * t; }

// A landscape: sky, sun or moon, two rows of hills, a house with a lit window, a tree and
// flowers in saturated colours. The night scene is the same place in other colours.
cv::Mat Scene(bool night) {
    cv::Mat m(kH, kW, CV_8UC3);
    const cv::Scalar skyTop = night ? cv::Scalar(70, 25, 10) : cv::Scalar(215, 135, 40);
    const cv::Scalar skyLow = night ? cv::Scalar(120, 60, 40) : cv::Scalar(235, 215, 170);
    for (int y = 0; y < kH; ++y) m.row(y).setTo(Mix(skyTop, skyLow, std::min(1.0, y / 110.0)));
    const int lineType = cv::LINE_AA;
    if (night) {
        for (int i = 0; i < 40; ++i)
            cv::circle(m, {(i * 97) % kW, (i * 53) % 90}, 1, cv::Scalar(230, 240, 255), cv::FILLED, lineType);
        cv::circle(m, {250, 42}, 18, cv::Scalar(200, 235, 245), cv::FILLED, lineType);
    } else {
        cv::circle(m, {250, 42}, 30, cv::Scalar(140, 225, 250), cv::FILLED, lineType);
        cv::circle(m, {250, 42}, 20, cv::Scalar(40, 215, 255), cv::FILLED, lineType);
    }
    const auto hill = [&](int base, double amplitude, double period, double phase, const cv::Scalar& colour) {
        std::vector<cv::Point> points{{0, kH}};
        for (int x = 0; x <= kW; x += 4)
            points.emplace_back(x, int(base + amplitude * std::sin(x / period + phase)));
        points.emplace_back(kW, kH);
        cv::fillPoly(m, std::vector<std::vector<cv::Point>>{points}, colour, lineType);
    };
    hill(105, 12, 40, 0.5, night ? cv::Scalar(60, 60, 30) : cv::Scalar(90, 150, 70));
    hill(130, 8, 28, 2.0, night ? cv::Scalar(40, 70, 30) : cv::Scalar(50, 185, 95));
    // House: wall, roof, door, window.
    cv::rectangle(m, cv::Rect(60, 100, 60, 42), night ? cv::Scalar(40, 40, 120) : cv::Scalar(60, 70, 210), cv::FILLED);
    const std::vector<cv::Point> roof{{52, 102}, {90, 72}, {128, 102}};
    cv::fillPoly(m, std::vector<std::vector<cv::Point>>{roof}, night ? cv::Scalar(30, 40, 70) : cv::Scalar(40, 80, 150),
                 lineType);
    cv::rectangle(m, cv::Rect(72, 118, 14, 24), cv::Scalar(30, 50, 90), cv::FILLED);
    cv::rectangle(m, cv::Rect(95, 110, 16, 14), night ? cv::Scalar(80, 220, 255) : cv::Scalar(230, 220, 190),
                  cv::FILLED);
    // Tree.
    cv::rectangle(m, cv::Rect(176, 110, 8, 30), cv::Scalar(30, 60, 100), cv::FILLED);
    cv::circle(m, {180, 100}, 20, night ? cv::Scalar(40, 90, 30) : cv::Scalar(40, 140, 30), cv::FILLED, lineType);
    // Flowers.
    const cv::Scalar petals[] = {{60, 60, 240}, {230, 80, 220}, {40, 220, 250}, {250, 250, 250}, {240, 140, 60}};
    for (int i = 0; i < 24; ++i)
        cv::circle(m, {10 + (i * 131) % 300, 152 + (i * 7) % 24}, 3, petals[i % 5], cv::FILLED, lineType);
    return m;
}

gfx::Surface ToSurface(const cv::Mat& bgr) {
    gfx::Surface surface(bgr.cols, bgr.rows);
    cv::Mat view = surface.View().Mat();
    cv::cvtColor(bgr, view, cv::COLOR_BGR2BGRA);
    return surface;
}

bool Write(const fs::path& path, const gfx::Surface& picture) {
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    cv::Mat bgr;
    cv::cvtColor(picture.View().Mat(), bgr, cv::COLOR_BGRA2BGR);
    if (cv::imwrite(path.string(), bgr, {cv::IMWRITE_JPEG_QUALITY, 90})) return true;
    std::fprintf(stderr, "kv_make_previews: cannot write %s\n", path.c_str());
    return false;
}

void Configure(vcapture::IVideoEffect& effect) {
    std::vector<EffectProperty>& properties = effect.getProperties();
    const auto found = Settings().find(effect.getName());
    if (found == Settings().end()) {
        effect.setEnabled(true);
        if (!properties.empty() && properties[0].type == EffectProperty::kInteger) {
            EffectProperty& p = properties[0];
            const int32_t far = p.maximum - p.defaultValue >= p.defaultValue - p.minimum ? p.maximum : p.minimum;
            p.value = p.defaultValue + (far - p.defaultValue) * 3 / 4;
        }
        return;
    }
    for (EffectProperty& p : properties)
        if (const auto value = found->second.find(p.name); value != found->second.end()) p.value = value->second;
}

// The sample through one effect. The skin smoother works inside the layers and has no kernel of
// its own here: its picture is the sample softened by a light blur of its radius.
bool DrawEffect(vcapture::CD2DEffect& effect, const gfx::Surface& sample, gfx::DeviceContext& context,
                gfx::Surface& canvas) {
    Configure(effect);
    gfx::Effect softening(gfx::EffectKind::GaussianBlur);
    gfx::Effect* object = &softening;
    if (std::string(effect.getName()) == "Skin Smoother") {
        const float deviation = float(effect.getProperties()[0].value) / 4.0f;
        softening.SetFloat(gfx::props::gaussian_blur::kStandardDeviation, deviation);
    } else {
        if (!effect.isEnabled()) return false;
        effect.applyProperties();
        object = effect.getEffectObject();
    }
    gfx::CopyImage(sample.View(), canvas.View());
    gfx::Effect* const chain[] = {object};
    context.Chain().Apply(chain, canvas.View());
    return true;
}

// A frame from the middle of the transition: the counter at which it is drawn.
int32_t MiddleFrame(int32_t kind, int32_t duration) {
    return kind == vcapture::kTransitionFadeOut ? duration / 4 : duration / 2;
}

bool DrawTransition(const std::string& item, const gfx::Surface& day, const gfx::Surface& night,
                    gfx::DeviceContext& context, gfx::Surface& canvas) {
    const int32_t kind = vcapture::TransitionKindOf(item);
    if (kind == vcapture::kTransitionNone) {
        // The hard cut: the old scene on the left, the new one on the right.
        gfx::CopyImage(day.View(), canvas.View());
        const gfx::RectF right{kW / 2.0f, 0, float(kW), float(kH)};
        gfx::DrawImage(canvas.View(), right, night.View(), right);
        return true;
    }
    vcapture::CEffectTransition transition;
    transition.getProperties()[1].text = item;
    const int32_t last = MiddleFrame(kind, vcapture::TransitionDuration(kFrameRate));
    for (int32_t i = 0; i <= last; ++i)
        if (!transition.DrawFrame({&night, &day, &context, kFrameRate})) return false;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kv_make_previews <out folder>\n");
        return 2;
    }
    const fs::path out = argv[1];
    const gfx::Surface day = ToSurface(Scene(false));
    const gfx::Surface night = ToSurface(Scene(true));
    gfx::Surface canvas(kW, kH);
    // The context outlives the effects, whose objects it made.
    gfx::DeviceContext context;
    context.SetTarget(canvas.View());
    vcapture::IVideoEffects effects;
    vcapture::AddPostEffects(effects);
    bool ok = true;
    for (vcapture::IVideoEffect* effect : capture::CollectionRange(effects)) {
        const int32_t category = effect->getCategory();
        const std::string group = vcapture::EffectGroupName(category);
        if (group.empty() || category == vcapture::kCategoryLut) continue;  // LUT previews are rendered live
        if (category == vcapture::kCategoryTransitions) {
            for (const std::string& item : effect->getProperties()[0].items)
                ok = DrawTransition(item, day, night, context, canvas) &&
                     Write(out / group / (item + ".jpg"), canvas) && ok;
            continue;
        }
        auto* d2d = dynamic_cast<vcapture::CD2DEffect*>(effect);
        if (!d2d) continue;
        d2d->createEffectObject(&context);
        if (!DrawEffect(*d2d, day, context, canvas)) {
            std::fprintf(stderr, "kv_make_previews: %s shows no change\n", effect->getName());
            ok = false;
            continue;
        }
        ok = Write(out / group / (std::string(effect->getName()) + ".jpg"), canvas) && ok;
    }
    return ok ? 0 : 1;
}
