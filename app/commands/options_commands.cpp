// The settings dialog's option list (commands 84 and 85), the canvas options applied to every
// scene, the canvas-size command (17) and the effects dialog's closing notice (86). UI thread.
#include <cmath>
#include <optional>
#include <string_view>

#include "app/app.h"
#include "app/commands/canvas_size_text.h"
#include "app/commands/scene_capture_context.h"
#include "app/commands/source_plugins.h"
#include "base/collection.h"
#include "project/number_text.h"
#include "video/compositor/canvas.h"
#include "video/compositor/video_context.h"
#include "video/sources/plugins/plugin_instances.h"

namespace kestrava {

namespace {

constexpr std::pair<std::string_view, CAppOptions::Flag> kFlagKeys[] = {
    {"autosave", CAppOptions::kAutosave},   {"snapedges", CAppOptions::kSnapEdges}, {"propsize", CAppOptions::kPropSize},
    {"globalmute", CAppOptions::kGlobalMute}, {"restream", CAppOptions::kRestream},
};

std::optional<CAppOptions::Flag> FlagOfKey(std::string_view key) {
    for (const auto& [name, flag] : kFlagKeys)
        if (name == key) return flag;
    return std::nullopt;
}

vcapture::CMMFCanvas* CanvasOf(const CScene* scene) {
    vcapture::ICaptureContext* context = scene ? CaptureContextOf(scene->videoContext) : nullptr;
    return context ? context->getCanvas() : nullptr;
}

// The canvas frame rate as the settings dialog lists it.
int32_t SnappedFrameRate(float rate) {
    if (rate < 25.0f) return 24;
    if (rate < 30.0f) return 25;
    if (rate < 50.0f) return 30;
    if (rate < 60.0f) return 50;
    return 60;
}

}  // namespace

void CApp::GetOptions(OptionList& list) {
    vcapture::CMMFCanvas* first = CanvasOf(project_.GetScene(0));
    for (OptionEntry& entry : list) {
        if (const auto flag = FlagOfKey(entry.key)) {
            entry.value = (options_.flags & *flag) ? "1" : "0";
        } else if (entry.key == "canvas_res") {
            const vcapture::CanvasSize size = first ? first->getSize() : vcapture::CanvasSize{1280, 720};
            entry.value = FormatInt32(size.width) + "x" + FormatInt32(size.height);
        } else if (entry.key == "canvas_fps") {
            entry.value = FormatInt32(first ? SnappedFrameRate(first->getFrameRate()) : 30);
        } else {
            options_.GetValue(entry.key, entry.value);
        }
    }
}

void CApp::SetOptions(const OptionList& list) {
    for (const OptionEntry& entry : list) {
        if (const auto flag = FlagOfKey(entry.key)) {
            if (!entry.value.empty() && entry.value.front() == '0')
                options_.flags &= ~static_cast<uint32_t>(*flag);
            else
                options_.flags |= *flag;
        } else {
            options_.ValueRef(entry.key) = entry.value;
        }
    }
    // What the user confirmed survives a crash or a kill from now on, not only a normal exit.
    options_.Save();
    ApplyCanvasOptions();
}

void CApp::ApplyCanvasOptions() {
    std::string text;
    if (options_.GetValue("canvas_res", text))
        if (const std::optional<SizeI> size = ParseResolution(text)) ResizeAllCanvases(size->width, size->height);
    if (!options_.GetValue("canvas_fps", text) || text.empty()) return;
    float rate = 0;
    try {
        rate = ParseFloat(text);
    } catch (const std::exception&) {
        return;  // stored as typed, never applied
    }
    // One rate for the process: the first canvas that takes it is the change. A rate the canvas
    // refuses changes nothing and marks nothing.
    for (const auto& scene : project_.scenes) {
        vcapture::CMMFCanvas* canvas = CanvasOf(scene.get());
        if (!canvas || canvas->getFrameRate() == rate) continue;
        const float before = canvas->getFrameRate();
        canvas->setFrameRate(rate);
        if (canvas->getFrameRate() != before) OnProjectChanged(true);
    }
}

void CApp::ResizeAllCanvases(int32_t width, int32_t height) {
    if (!IsCanvasSize(width, height)) return;
    const vcapture::CanvasSize size{width, height};
    for (const auto& scene : project_.scenes) {
        vcapture::CMMFCanvas* canvas = CanvasOf(scene.get());
        if (!canvas || canvas->getSize() == size) continue;
        OnProjectChanged(true);
        canvas->setSize(size);
    }
}

void CApp::SetCanvasSize(const SizeI& size) {
    ResizeAllCanvases(size.width, size.height);
    ForEachSourcePlugin(plugins_, [&](plugin::ISourceInstance& source) { source.setCanvasSize(size.width, size.height); });
}

void CApp::OnEffectsDialogClosed() {
    vcapture::CMMFCanvas* canvas = CanvasOf(project_.GetActiveScene());
    vcapture::IVideoEffects* effects = canvas ? canvas->getEffects() : nullptr;
    if (!effects) return;
    CAutoLock lock(vcapture::CanvasLock());
    for (vcapture::IVideoEffect* effect : capture::CollectionRange(*effects)) effect->releaseCache();
}

}  // namespace kestrava
