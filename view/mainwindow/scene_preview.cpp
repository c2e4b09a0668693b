/*
 * Swaps between one child window per scene and a painted placeholder, and turns mouse input into
 * posted canvas points. AttachActiveScene finds or makes the child in renderers_, hands its handle
 * to the core and ends in ShowScene, which WM_LAYERS_CHANGED also reaches through
 * RefreshRendererVisibility. ShowScene decides from the main window and the count of visible
 * layers; with nothing to show it sets emptyScene_, which OnPaint tests before it draws. The mouse
 * handlers share pressed_, so that a move between press and release cancels the click.
 */
#include "view/mainwindow/scene_preview.h"

#include <array>
#include <vector>

#include "base/preview_window_ref.h"
#include "base/protocol/codes.h"
#include "base/protocol/private_messages.h"
#include "base/source_desc.h"
#include "view/draw.h"
#include "view/mainwindow/core_requests.h"
#include "view/theme.h"
#include "view/view.h"

namespace ui {

namespace pui = platform::ui;
using namespace kestrava;

namespace {

constexpr int kBackgroundColorId = 18;
constexpr int kTitleFontId = 72;
constexpr int kSubtitleFontId = 68;
constexpr int kTitleColorId = 2;
constexpr int kSubtitleColorId = 3;

}  // namespace

// An unanswered command leaves the list empty, which ShowScene treats like a scene whose layers
// are all hidden.
unsigned CountVisibleLayers() {
    std::vector<SourceDesc> sources;
    CoreCommand(CMD_LIST_SCENE_SOURCES, &sources);
    unsigned visible = 0;
    for (const SourceDesc& source : sources)
        if (source.visible) ++visible;
    return visible;
}

CScenePreview::CScenePreview() {
    backgroundColorId_ = kBackgroundColorId;
    highlightColorId_ = kBackgroundColorId;
}

CScenePreview::~CScenePreview() {
    // The children go first; the core's renderers hold their sinks weakly and stop presenting.
    renderers_.clear();
}

void CScenePreview::SetTexts(const std::string& title, const std::string& subtitle) {
    title_ = title;
    subtitle_ = subtitle;
}

std::string CScenePreview::ActiveSceneId() const { return sceneIdSource_ ? sceneIdSource_() : std::string(); }

void CScenePreview::AttachActiveScene() {
    const std::string id = ActiveSceneId();
    auto it = renderers_.find(id);
    if (it == renderers_.end()) {
        auto renderer = std::make_unique<CWindow>();
        const auto client = pui::GetClientRect(window_).value_or(pui::Rect{});
        const Bounds bounds{0, 0, client.width, client.height};
        // Leaves before anything is stored, so the next attach tries again for this scene; the
        // local pointer drops the child, and what is showing stays as it was.
        if (window_ == pui::kNoWindow || !renderer->Create(window_, "Static", pui::WS_CHILD, &bounds, "Scene Renderer", 0))
            return;
        renderer->SetHitTransparent(true);
        it = renderers_.emplace(id, std::move(renderer)).first;
    }
    // Sent on each attach, also for a child made earlier, so a reused child is bound to its scene
    // again.
    PreviewWindowRef ref{id, it->second->Handle()};
    CoreAction(ACTION_ATTACH_PREVIEW_WINDOW, &ref);
    ShowScene(id);
}

void CScenePreview::RefreshRendererVisibility() { ShowScene(ActiveSceneId()); }

void CScenePreview::ShowScene(const std::string& id) {
    const bool visible = g_view && g_view->GetMainWindowHandle() != pui::kNoWindow && CountVisibleLayers() > 0;
    for (const auto& [key, renderer] : renderers_) renderer->Show(visible && key == id);
    if (!visible) {
        emptyScene_ = true;
        pui::InvalidateWindow(window_);
        pui::UpdateWindow(window_);
    }
}

// Hidden children are resized too, so that switching scenes needs no resize; a child made later
// takes the client size in AttachActiveScene.
void CScenePreview::ResizeRenderers(int width, int height) {
    for (const auto& [key, renderer] : renderers_) renderer->SetWindowRect({0, 0, width, height});
}

void CScenePreview::OnPaint(WindowHandle) {
    CPaintScope paint(*this);
    if (!paint.IsValid() || !emptyScene_ || !theme_) return;
    QPainter& painter = paint.Painter();
    // Sizes are given for 100 percent. There, in a client area of 800 x 600, the icon starts at x
    // (800 - 96) / 2 = 352 and y (600 - 182) / 2 = 209, the title at y 209 + 78 + 32 = 319 and the
    // subtitle at y 351.
    const float s = g_dpiScale / 100.0f;
    const auto scaled = [s](int size) { return static_cast<int>(size * s); };
    const int width = paint.Width();
    const int height = paint.Height();
    const int iconLeft = (width - scaled(96)) / 2;
    const int iconTop = (height - scaled(182)) / 2;
    DrawResourceImage(painter, {iconLeft, iconTop, iconLeft + scaled(96), iconTop + scaled(78)}, "IDI_MEDIA_L", false,
                      1.0f);
    const int titleTop = iconTop + scaled(78) + scaled(32);
    DrawControlText(painter, theme_->GetFont(kTitleFontId).Font(), ToQColor(theme_->GetColor(kTitleColorId)),
                    QRect(0, titleTop, width, scaled(24)), title_, 0, true);
    // The subtitle keeps its line break ("\r\n").
    DrawControlText(painter, theme_->GetFont(kSubtitleFontId).Font(), ToQColor(theme_->GetColor(kSubtitleColorId)),
                    QRect(0, titleTop + scaled(32), width, scaled(48)), subtitle_, 0, false);
}

bool CScenePreview::OnLButtonDown(WindowHandle, bool, int, int, uint32_t) {
    pressed_ = true;
    return true;
}

void CScenePreview::OnMouseMove(WindowHandle, int x, int y, uint32_t keyFlags) {
    // A move ends the pending click whether or not the button is held; a hover point is posted
    // only while the left button is up.
    pressed_ = false;
    if (keyFlags & pui::MK_LBUTTON) return;
    PostCanvasPoint(WM_PREVIEW_HOVER, x, y);
}

bool CScenePreview::OnLButtonUp(WindowHandle, int x, int y, uint32_t) {
    if (pressed_) {
        pressed_ = false;
        PostCanvasPoint(WM_PREVIEW_CLICK, x, y);
    }
    return true;
}

bool CScenePreview::OnRButtonUp(WindowHandle, int x, int y, uint32_t) {
    PostCanvasPoint(WM_PREVIEW_RIGHT_CLICK, x, y);
    return true;
}

LResult CScenePreview::OnMessage(WindowHandle, uint32_t message, WParam, LParam) {
    if (message != WM_LAYERS_CHANGED) return 0;
    RefreshRendererVisibility();
    return 1;
}

void PostCanvasPoint(uint32_t message, int x, int y) {
    const WindowHandle main = g_view ? g_view->GetMainWindowHandle() : pui::kNoWindow;
    if (main == pui::kNoWindow) return;
    std::array<double, 2> scale{0.0, 0.0};
    CoreCommand(CMD_GET_PREVIEW_SCALE, &scale);
    // No canvas yet (scale 0): there is no canvas point to name.
    if (!(scale[0] > 0.0) || !(scale[1] > 0.0)) return;
    // Dividing by the scale leads back to canvas pixels: x = 320 at scale 0.5 gives 640. The int
    // cast cuts the fraction, and the 16-bit casts keep a negative coordinate's sign bit in its
    // half of the LPARAM, so a point holds while it lies within -32768 to 32767.
    const auto canvasX = static_cast<int16_t>(static_cast<int>(x / scale[0]));
    const auto canvasY = static_cast<int16_t>(static_cast<int>(y / scale[1]));
    pui::PostMessage(main, message, 0,
                     pui::MakeLParam(static_cast<uint16_t>(canvasX), static_cast<uint16_t>(canvasY)));
}

}  // namespace ui
