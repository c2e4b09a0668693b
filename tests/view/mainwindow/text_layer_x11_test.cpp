// A new text layer as the user meets it, at 100 % and 150 %: the layer bar's Text command adds
// the layer, a real canvas draws it with the real text source on the main window's live preview,
// its row is selected so its frame and toolbar show, and a click on the text opens the in-place
// editor. The pictures are kept with the test output.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QImage>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <vector>

#include "base/preview_window_ref.h"
#include "base/protocol/codes.h"
#include "base/source_desc.h"
#include "platform/gfx/text.h"
#include "platform/ui/gui_thread.h"
#include "platform/ui/scripted_message_box.h"
#include "tests/tools/fake_core.h"
#include "tests/tools/fake_scene.h"
#include "tests/tools/screenshot.h"
#include "tests/tools/wait_for.h"
#include "tests/tools/x_input.h"
#include "tests/video/compositor/compositor_test_support.h"
#include "tests/view/mainwindow/live_preview.h"
#include "view/control.h"
#include "view/mainwindow/layer_row_ids.h"
#include "view/mainwindow/text_frame_window.h"
#include "video/compositor/video_context.h"
#include "video/compositor/window_renderer.h"
#include "video/sources/source_kinds.h"
#include "video/sources/text_picture.h"
#include "video/sources/text_source.h"

namespace {

namespace pui = platform::ui;
using namespace kestrava;

constexpr int kCanvasWidth = 1280;
constexpr int kCanvasHeight = 720;

// A real canvas that shows a text layer, the way the core builds it from the layer bar's record,
// over a dark picture, and presents into the preview window the view attaches.
class TextLayerScene {
public:
    TextLayerScene() {
        context_->getCanvas()->setSize({kCanvasWidth, kCanvasHeight});
        picture_ = context_->createSource(3)->getLayer();
        picture_->setPosition({0, 0});
        picture_->setSize({kCanvasWidth, kCanvasHeight});
        context_->createRenderer(vcapture::kRendererMemory);  // it writes the snapshots
        Feed();
    }
    ~TextLayerScene() { context_->deleteContext(); }
    TextLayerScene(const TextLayerScene&) = delete;
    TextLayerScene& operator=(const TextLayerScene&) = delete;

    void Add(const SourceDesc& record) {
        auto* text = static_cast<vcapture::ITextSource*>(context_->createSource(kSourceText));
        text->setFormat(record.format);
        text->setText(record.text);
        layer_ = text->getLayer();
        layer_->setPosition({record.x, record.y});
        layer_->setSize({record.width, record.height});
        layer_->setVisible(true);
        text->start();
    }
    // What a source thread does: a new frame for the picture under the text.
    void Feed() { picture_->sendFrame(pixels_.data(), 8, 8, vcapture::kPixelBgr24, nullptr); }
    void SetVisible(bool visible) {
        if (layer_) layer_->setVisible(visible);
    }
    // The canvas's next picture, kept with the test output under the name.
    QImage Snapshot(const std::string& name) {
        const std::filesystem::path path =
            std::filesystem::temp_directory_path() / ("kv_text_canvas_" + std::to_string(getpid()) + ".png");
        std::filesystem::remove(path);
        context_->takeSnapshot(path.c_str());
        QImage picture;
        kvtest::WaitUntil(
            [&] {
                Feed();
                return std::filesystem::exists(path) && picture.load(QString::fromStdString(path.string()));
            },
            std::chrono::seconds(20), std::chrono::milliseconds(50));
        std::filesystem::remove(path);
        if (!picture.isNull()) kvtest::KeepPng(picture, name);
        return picture;
    }
    void Attach(pui::WindowHandle window) {
        std::lock_guard<std::mutex> guard(lock_);
        if (bound_) return;
        auto* renderer = static_cast<vcapture::CMMFWindowRenderer*>(context_->createRenderer(1));
        renderer->bindWindow(window);
        bound_ = true;
    }

private:
    static bool RegisterRealSources() {
        vcapture::RegisterSourceKinds();
        return true;
    }
    bool registered_ = RegisterRealSources();
    kvtest::ScopedCreators creators_;  // kind 3 a plain picture the test feeds
    vcapture::CVideoContext* context_ = new vcapture::CVideoContext();
    vcapture::CMMFLayer* picture_ = nullptr;
    std::vector<uint8_t> pixels_ = kvtest::Solid(8, 8, {0x30, 0x30, 0x30, 0}, 3);
    vcapture::CMMFLayer* layer_ = nullptr;
    std::mutex lock_;
    bool bound_ = false;
};

// Pixels of the layer's text colour (0xFAFAFA) and its smoothed edges' bright cores.
bool IsTextInk(uint32_t rgb) {
    return ((rgb >> 16) & 0xFF) > 0xC0 && ((rgb >> 8) & 0xFF) > 0xC0 && (rgb & 0xFF) > 0xC0;
}

int CountInk(const QImage& picture, const pui::Rect& area, bool (*ink)(uint32_t)) {
    int count = 0;
    for (int y = area.y; y < area.y + area.height; ++y)
        for (int x = area.x; x < area.x + area.width; ++x) count += ink(kvtest::PixelRgb(picture, x, y)) ? 1 : 0;
    return count;
}

// The rows of the area that hold text ink: first and last (-1 when none).
kvtest::InkSpan TextRows(const QImage& picture, const pui::Rect& area) {
    kvtest::InkSpan rows;
    for (int y = area.y; y < area.y + area.height; ++y) {
        for (int x = area.x; x < area.x + area.width; ++x) {
            if (!IsTextInk(kvtest::PixelRgb(picture, x, y))) continue;
            if (rows.first < 0) rows.first = y;
            rows.last = y;
            break;
        }
    }
    return rows;
}

pui::Rect Shrunk(const pui::Rect& r, int by) { return {r.x + by, r.y + by, r.width - 2 * by, r.height - 2 * by}; }

TEST(TextLayerOnScreen, ANewTextLayerShowsItsWholeTextItsToolbarAndItsEditor) {
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "needs the X server of scripts/test";
    const int saved = ui::g_dpiScale;
    for (const int scale : {100, 150}) {
        SCOPED_TRACE(scale);
        const std::string suffix = "_" + std::to_string(scale);
        pui::ScriptedMessageBox boxes;
        TextLayerScene canvas;
        ui::CView view;
        ui::g_view = &view;
        kvtest::FakeCore core(view);
        kvtest::FakeScene scene(core);
        scene.SetCanvas({kCanvasWidth, kCanvasHeight});
        SourceDesc added;
        core.OnAction<SourceDesc>(ACTION_ADD_TEXT, [&](SourceDesc& record) {
            record.id = "text-1";
            record.kind = kSourceText;
            record.visible = true;
            added = record;
            scene.SetVideo({record});
            canvas.Add(record);
            return 0;
        });
        const kvtest::LivePreview live = kvtest::StartLivePreview(
            view, core, scale, kCanvasWidth, [&](pui::WindowHandle window) { canvas.Attach(window); });
        const pui::Rect area = live.area;
        ASSERT_GT(area.width, 0);
        // The preview in main-window picture coordinates.
        const pui::Rect preview{live.origin.x - area.x, live.origin.y - area.y, live.client.width, live.client.height};
        auto& main = *live.main;
        // The editor hides the layer while it is open.
        std::atomic<bool> hidden{false};
        core.OnCommand<SourceDesc>(CMD_SET_LAYER_VISIBLE, [&](SourceDesc& record) {
            canvas.SetVisible(record.visible);
            hidden = !record.visible;
            return 1;
        });

        // The layer bar's Text command; then its row selected, as a click on it does.
        ui::CTextFrameWindow* frame = nullptr;
        pui::RunOnGuiThread([&] {
            main.CanvasPanel().Preview().AttachActiveScene();
            main.LayerBar().AddText();
            main.LayerBar().RefreshLists();
            ui::CLayerListItem& row = *main.LayerBar().MediaGroup().List().Rows().at(0);
            row.SetSelected(true);
            frame = dynamic_cast<ui::CTextFrameWindow*>(row.GetFrame());
        });
        ASSERT_NE(frame, nullptr);
        ASSERT_EQ(added.id, "text-1");

        // Laid out in its own box, the text as the canvas draws it needs no more room than the box.
        const platform::gfx::TextExtent drawn = platform::gfx::MeasureText(
            added.text, static_cast<float>(added.width),
            vcapture::TextStyleOf(added.format, static_cast<float>(added.format.size) * vcapture::kTextScale));
        EXPECT_LE(drawn.width, static_cast<float>(added.width));
        EXPECT_LE(drawn.height, static_cast<float>(added.height));
        EXPECT_LE(added.x + added.width, kCanvasWidth);
        EXPECT_LE(added.y + added.height, kCanvasHeight);

        // The canvas's picture: the text in its box, whole. Its lowest ink row is clear of the
        // box's bottom edge (the text has no descenders, so a cut line ends on the edge), and no
        // ink lies below the box or right of it.
        const QImage drawnCanvas = canvas.Snapshot("text_layer_canvas" + suffix);
        ASSERT_FALSE(drawnCanvas.isNull());
        const pui::Rect inCanvas{added.x, added.y, added.width, added.height};
        const kvtest::InkSpan rows = TextRows(drawnCanvas, inCanvas);
        ASSERT_GE(rows.first, 0);
        EXPECT_LT(rows.last, added.y + added.height - 2);
        EXPECT_EQ(CountInk(drawnCanvas, {added.x, added.y + added.height, added.width, kCanvasHeight - added.y - added.height},
                           IsTextInk),
                  0);
        EXPECT_EQ(CountInk(drawnCanvas, {added.x + added.width, added.y, kCanvasWidth - added.x - added.width, added.height},
                           IsTextInk),
                  0);

        const auto grabWhen = [&](const std::function<bool(const QImage&)>& ready) {
            QImage picture;
            kvtest::WaitUntil(
                [&] {
                    picture = kvtest::GrabScreen(area);
                    return ready(picture);
                },
                std::chrono::seconds(10), std::chrono::milliseconds(50));
            return picture;
        };
        ui::FrameGeometry g;
        pui::RunOnGuiThread([&] { g = frame->Geometry(); });
        const pui::Rect box{preview.x + g.x, preview.y + g.y, g.width, g.height};

        // The toolbar: every control on the screen, inside the preview, drawn whole.
        struct Control {
            int id;
            pui::Rect rect;  // picture coordinates
            std::string text;
        };
        std::vector<Control> controls;
        pui::RunOnGuiThread([&] {
            for (const auto& control : frame->Toolbar().Controls()) {
                const pui::Point at = ui::ClientPointToScreen(control->Handle(), 0, 0);
                const auto client = pui::GetClientRect(control->Handle()).value_or(pui::Rect{});
                controls.push_back({control->CommandId(),
                                    {at.x - area.x, at.y - area.y, client.width, client.height},
                                    pui::GetWindowText(control->Handle())});
            }
        });
        ASSERT_EQ(controls.size(), 13u);
        const QImage shown = grabWhen([&](const QImage& p) {
            const pui::Rect& last = controls.back().rect;
            return kvtest::InkRows(p, Shrunk(last, 2), kvtest::PixelRgb(p, last.x + 1, last.y + 1)).Length() >= 2;
        });
        const auto keptShown = kvtest::KeepPng(shown, "text_layer" + suffix);
        const uint32_t barColor = kvtest::PixelRgb(shown, controls[0].rect.x - 2, controls[0].rect.y + 2);
        for (const Control& c : controls) {
            SCOPED_TRACE(c.id);
            EXPECT_GE(c.rect.x, preview.x);
            EXPECT_GE(c.rect.y, preview.y);
            EXPECT_LE(c.rect.x + c.rect.width, preview.x + preview.width);
            EXPECT_LE(c.rect.y + c.rect.height, preview.y + preview.height);
            // Something drawn at each control: its icon or its text, on the bar's colour.
            EXPECT_GE(kvtest::InkRows(shown, Shrunk(c.rect, 2), barColor).Length(), 2) << keptShown;
        }
        // The lists name the layer's face and its size at the screen's scale.
        for (const Control& c : controls) {
            if (c.id == ui::kCmdTextFontBox) {
                EXPECT_EQ(c.text, added.format.face);
            }
            if (c.id == ui::kCmdTextSizeBox) {
                EXPECT_EQ(c.text, std::to_string(added.format.size * 100 / scale));
            }
        }

        // A click on the text opens the editor with the text, all of it selected, the layer hidden.
        const pui::Point click{area.x + box.x + box.width / 2, area.y + box.y + box.height / 2};
        kvtest::XInput({"mousemove", std::to_string(click.x), std::to_string(click.y), "click", "1"});
        pui::Rect editor{};
        const auto opened = [&] {
            bool open = false;
            pui::RunOnGuiThread([&] {
                open = frame->IsEditing() && pui::IsWindowVisible(frame->Editor().Handle());
                const pui::Point at = ui::ClientPointToScreen(frame->Editor().Handle(), 0, 0);
                const auto client = pui::GetClientRect(frame->Editor().Handle()).value_or(pui::Rect{});
                editor = {at.x - area.x, at.y - area.y, client.width, client.height};
            });
            return open && hidden;
        };
        ASSERT_TRUE(kvtest::WaitUntil(opened));
        // "Click here to edit text" in the editor: five words on one line, each a run of columns
        // with the text's light ink, the line whole inside the editor.
        const auto words = [&](const QImage& p) {
            int runs = 0, gap = 1 << 20;
            for (int x = editor.x; x < editor.x + editor.width; ++x) {
                bool ink = false;
                for (int y = editor.y; y < editor.y + editor.height && !ink; ++y) ink = IsTextInk(kvtest::PixelRgb(p, x, y));
                if (ink && gap > 6) ++runs;  // letters lie closer, words (a space) farther
                gap = ink ? 0 : gap + 1;
            }
            return runs;
        };
        const QImage editing = grabWhen([&](const QImage& p) { return words(p) == 5; });
        const auto keptEditing = kvtest::KeepPng(editing, "text_layer_editor" + suffix);
        EXPECT_EQ(words(editing), 5) << keptEditing;
        const kvtest::InkSpan textRows = TextRows(editing, editor);
        EXPECT_GT(textRows.Length(), editor.height / 4) << keptEditing;
        EXPECT_GT(textRows.first, editor.y) << keptEditing;
        EXPECT_LT(textRows.last, editor.y + editor.height - 1) << keptEditing;

        view.StopUiThread();
        ui::g_view = nullptr;
        ui::g_dpiScale = saved;
    }
}

}  // namespace
