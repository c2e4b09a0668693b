#pragma once
// The canvas effects dialog against the real core, in one process with the program (as it runs
// on a desktop), the active scene capturing the X server's screen: a fixture that opens the
// dialog, reads its live preview and the canvas (snapshots) off the screen, and measures them.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <chrono>
#include <functional>
#include <filesystem>
#include <string>

#include "base/effect_param_desc.h"
#include "base/protocol/codes.h"
#include "base/source_desc.h"
#include "tests/main/program_in_process.h"
#include "tests/tools/private_x_server.h"
#include "tests/tools/screenshot.h"
#include "tests/tools/ui_input.h"
#include "tests/tools/wait_for.h"
#include "view/dialogs/capture_targets.h"
#include "view/dialogs/dlg_effects.h"

namespace kvtest {

namespace fs = std::filesystem;
namespace pui = platform::ui;
using namespace std::chrono_literals;
using namespace kestrava;

// The share (per mille) of pixels whose strongest and weakest channels lie far apart: 0 for a
// grey picture.
inline long ColourfulShare(const QImage& picture) {
    long colourful = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const uint32_t rgb = kvtest::PixelRgb(picture, x, y);
            const int r = static_cast<int>((rgb >> 16) & 0xFF), g = static_cast<int>((rgb >> 8) & 0xFF),
                      b = static_cast<int>(rgb & 0xFF);
            colourful += std::max({r, g, b}) - std::min({r, g, b}) > 100 ? 1 : 0;
        }
    return colourful * 1000 / std::max(1LL, static_cast<long long>(picture.width()) * picture.height());
}

// The share (per mille) of pixels that are nearly pure red.
inline long RedShare(const QImage& picture) {
    long red = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const uint32_t rgb = kvtest::PixelRgb(picture, x, y);
            red += ((rgb >> 16) & 0xFF) > 200 && ((rgb >> 8) & 0xFF) < 56 && (rgb & 0xFF) < 56 ? 1 : 0;
        }
    return red * 1000 / std::max(1LL, static_cast<long long>(picture.width()) * picture.height());
}

// How much of the picture is both light and dark: the smaller of the counts of near-white and
// near-black pixels (grey level of the brightest channel). A flat grey canvas has neither; the
// screen with its white and black strips has plenty of both.
inline long Spread(const QImage& picture) {
    long light = 0, dark = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const uint32_t rgb = kvtest::PixelRgb(picture, x, y);
            const int level = static_cast<int>(std::max({rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF}));
            light += level > 200 ? 1 : 0;
            dark += level < 56 ? 1 : 0;
        }
    return std::min(light, dark);
}

class EffectsDialogLive : public ProgramInProcess {
protected:
    // The whole screen as a monitor source of the active scene, as "Share Screen" adds it.
    void AddTheScreen() {
        OnGui([&] {
            SourceDesc monitor = ui::GetFreeMonitor();
            ASSERT_NE(monitor.handle, 0u);
            uiView_.DoAction(ACTION_ADD_MONITOR, &monitor);
        });
    }
    // The core's Contrast amount.
    float Contrast() {
        EffectParamDesc contrast;
        contrast.name = "Contrast";
        OnGui([&] { uiView_.DoCommand(CMD_GET_CANVAS_EFFECT, &contrast); });
        return contrast.entries.empty() ? -1.0f : contrast.entries[0].value;
    }
    // The live preview as the X server shows it, once `ready` accepts it (or after 30 s).
    QImage Preview(ui::CDlgEffects& dialog, const std::function<bool(long)>& ready) {
        return PreviewWhen(dialog, [&](const QImage& picture) { return ready(Spread(picture)); });
    }
    QImage PreviewWhen(ui::CDlgEffects& dialog, const std::function<bool(const QImage&)>& ready) {
        pui::Rect area;
        OnGui([&] {
            const auto handle = dialog.LivePreview().Handle();
            const auto origin = pui::ClientToScreen(handle, {0, 0}).value_or(pui::Point{});
            const auto bounds = pui::GetWindowBounds(handle).value_or(pui::Rect{});
            area = {origin.x, origin.y, bounds.width, bounds.height};
        });
        QImage picture;
        kvtest::WaitUntil([&] {
            picture = kvtest::GrabScreenWhen(area, ready);
            return ready(picture);
        }, 30s, 100ms);
        return picture;
    }
    // Keeps the dialog's picture for review, then cancels it and waits for it to close.
    void KeepAndCancel(ui::CDlgEffects& dialog, const std::string& pictureName) {
        platform::ui::Rect area;
        OnGui([&] { area = platform::ui::GetWindowBounds(dialog.Handle()).value_or(platform::ui::Rect{}); });
        kvtest::KeepPng(kvtest::GrabScreen(area), pictureName);
        OnGui([&] { ui::SendCommand(dialog.Handle(), 2, 0, platform::ui::kNoWindow); });
        ASSERT_TRUE(kvtest::WaitUntil([&] {
            bool open = true;
            OnGui([&] { open = ui::CDialog::InnermostModal() != nullptr; });
            return !open;
        }, 20s));
    }
    // The canvas as the core reads it back: a snapshot, taken until `ready` accepts it.
    QImage Snapshot(const std::function<bool(long)>& ready) {
        QImage picture;
        const fs::path folder = app_->GetSnapshotFolder();
        kvtest::WaitUntil([&] {
            for (const auto& entry : fs::directory_iterator(folder)) fs::remove(entry.path());
            OnGui([&] { uiView_.DoAction(ACTION_TAKE_SNAPSHOT, nullptr); });
            fs::path written;
            kvtest::WaitUntil([&] {
                for (const auto& entry : fs::directory_iterator(folder))
                    if (entry.path().extension() == ".jpg" && entry.file_size() > 0) written = entry.path();
                return !written.empty() && picture.load(QString::fromStdString(written.string()));
            }, 10s, 50ms);
            return !picture.isNull() && ready(Spread(picture));
        }, 30s, 200ms);
        return picture;
    }

    // Dark and light grey areas beside the main window, so the screen is anything but mid-grey;
    // the contrast at its lowest pulls both towards the middle (black and white would stay).
    kvtest::ColourWindow white_{0, 0, 300, 1080, 0xD8D8D8};
    kvtest::ColourWindow black_{1620, 0, 300, 1080, 0x303030};
};

}  // namespace kvtest
