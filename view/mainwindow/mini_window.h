#pragma once
// The small always-on-top window that keeps the production in sight while the main window is
// minimised: the active scene live (a preview window bound with ACTION_ATTACH_PREVIEW_WINDOW),
// a coloured light per broadcast channel, and, while the mouse is over it, a title strip with
// close and maximise buttons and a resize grip. It moves with a drag anywhere, resizes from
// its bottom corners keeping the preview's aspect (Alt frees the height), covers the desktop
// with the maximise button until Esc or the button again, and comes back where the last one
// of the process was. Every attach is matched by a detach before its window goes, so the core
// keeps no renderer for a window that no longer exists.
//
// The main window owns it (CAppWnd::OnSize): built on a minimise, deleted on the restore, and
// told of every channel's new state (WM_STREAM_STATE). UI thread only.
//
//   auto mini = std::make_unique<CMiniWindow>([this] { return ActiveSceneId(); });
//   if (mini->Create(PreviewAspect(previewWidth, previewHeight))) mini->AttachPreview();
#include <functional>
#include <optional>
#include <string>

#include "view/mainwindow/mini_window_parts.h"
#include "view/window.h"

namespace ui {

class CMiniWindow : public CWindow {
public:
    // The id of the scene to show (a scene's UUID text; empty names the core's active scene).
    using SceneIdSource = std::function<std::string()>;

    explicit CMiniWindow(SceneIdSource sceneId);
    // Detaches the preview when it is attached, then the window and its parts go.
    ~CMiniWindow() override;

    // Places, builds and shows the window with one indicator per channel the core returns;
    // false when a window cannot be made (nothing is then shown or kept).
    bool Create(double aspect);
    // Binds the active scene to the window; nothing without a window or while bound.
    void AttachPreview();
    // Detach, then attach: the binding follows the window's new size and the active scene.
    void ReattachPreview();
    // The strip shows channel `index` ("name: state", its service icon); a negative index
    // clears it.
    void ShowChannelTitle(int index);
    // Into or out of the desktop-sized state.
    void ToggleMaximize();
    // The close button: back to the saved size when desktop-sized, then the window goes (the
    // object stays with the main window until it is restored).
    void Close();

    bool IsMaximized() const { return maximized_; }
    int DragMode() const { return dragMode_; }
    bool IsPreviewAttached() const { return attached_; }
    CMiniTitleWindow& TitleStrip() { return title_; }
    CMiniControlsWindow& Controls() { return controls_; }

    // The geometry the next mini window of the process starts from (nothing before the first).
    static std::optional<Bounds> SavedGeometry();
    static void ForgetSavedGeometry();

    // The background; the scene's picture is drawn over it.
    void OnPaint(WindowHandle window) override;
    bool OnLButtonDown(WindowHandle window, bool doubleClick, int x, int y, uint32_t keyFlags) override;
    bool OnLButtonUp(WindowHandle window, int x, int y, uint32_t keyFlags) override;
    void OnMouseMove(WindowHandle window, int x, int y, uint32_t keyFlags) override;
    void OnKeyDown(WindowHandle window, uint32_t virtualKey, bool down, int repeat, uint32_t keyFlags) override;
    void OnTimer(WindowHandle window, uintptr_t timerId) override;
    void OnCommand(WindowHandle window, int id, WindowHandle control, int notifyCode) override;
    LResult OnMessage(WindowHandle window, uint32_t message, WParam wParam, LParam lParam) override;
    void OnSize(WindowHandle window, int sizeType, int width, int height) override;
    void OnDestroy(WindowHandle window) override;

    // The hit-test code of a client point: the grip squares of the bottom corners, else client.
    int OnNcHitTest(int x, int y) const;

private:
    void AddChannelIndicators();
    void DetachPreview();
    void LayoutParts();
    void MoveTo(const Bounds& bounds);
    void HideHover();

    SceneIdSource sceneId_;
    int dragMode_ = 0;
    double aspect_;
    int gripSize_;
    int minimumWidth_;
    int maximumWidth_ = 0;
    bool maximized_ = false;
    Bounds remembered_;
    bool attached_ = false;
    std::string attachedSceneId_;  // the scene the binding was made for: the detach names it
    CMiniTitleWindow title_;
    CMiniControlsWindow controls_;
};

}  // namespace ui
