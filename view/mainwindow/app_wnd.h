#pragma once
// The application's one main window ("kvAppWindow"): frameless, its whole area is client area,
// painted with the background and the dot fade. It owns the permanent parts of the user
// interface, created in a fixed order (title bar, top bar, scene bar, layer bar, canvas panel;
// each part adds itself to CreateChildren when it is built), answers the private messages the
// core and the other windows post to it (every one with 1), turns a close request into the
// orderly quit (ACTION_QUIT) and darkens itself with the curtain while a modal dialog runs.
// Built and used on the UI thread, through g_view (CView::StartUiThread).
#include <array>
#include <memory>
#include <string>

#include "view/curtain_window.h"
#include "view/mainwindow/canvas_panel.h"
#include "view/mainwindow/layer_bar.h"
#include "view/mainwindow/mini_window.h"
#include "view/mainwindow/scene_bar.h"
#include "view/mainwindow/stream_retries.h"
#include "view/mainwindow/top_bar.h"
#include "view/mainwindow/wnd_title.h"
#include "view/view.h"
#include "view/window.h"

namespace ui {

class CAppWnd : public CWindow {
public:
    // Resize-border widths: left, top, right, bottom.
    using BorderWidths = std::array<int, 4>;

    CAppWnd();
    ~CAppWnd() override;

    // Creates, places and shows the window and its children; false when the window or a child
    // could not be made (the window is shown all the same when it exists).
    bool Create();
    // The message table of the main window; false asks for the default processing.
    bool WindowProc(WindowHandle window, uint32_t message, WParam wParam, LParam lParam, LResult& result);
    // The close request: the save question, the streaming question, then hide and ACTION_QUIT.
    void OnClose();
    // "Kestrava vA.B.C x64 beta", plus " - " and the project's path when there is a project.
    void UpdateTitle();
    // Shows the core's project everywhere the window shows it: the title, the name edit, the
    // scene buttons and the preview's binding. For a window made before the core answered; the
    // parts not made yet read the project when they are.
    void ShowProject();

    void OnPaint(WindowHandle window) override;
    void OnDestroy(WindowHandle window) override;
    void OnSize(WindowHandle window, int sizeType, int width, int height) override;
    void OnMove(WindowHandle window, int x, int y) override;
    // The hit-test code of a point of the client area by the resize-border widths.
    uint32_t OnNcHitTest(int x, int y) const;

    const BorderWidths& Borders() const { return borders_; }
    void SetBorders(const BorderWidths& borders) { borders_ = borders; }
    CCurtainWindow& Curtain() { return curtain_; }
    CWndTitle& TitleBar() { return titleBar_; }
    CTopBar& TopBar() { return topBarWindow_; }
    CCanvasPanel& CanvasPanel() { return canvasPanelWindow_; }
    CSceneBar& SceneBar() { return sceneBarWindow_; }
    CLayerBar& LayerBar() { return layerBar_; }
    // The mini window while the main window is minimised; null otherwise.
    CMiniWindow* MiniWindow() const { return miniWindow_.get(); }
    // The scene the previews show: the scene bar's selected one, else the project's active one.
    std::string ActiveSceneId() const;
    bool IsCurtainShown() const { return curtainShown_; }
    int MinTrackWidth() const { return minTrackWidth_; }
    int MinTrackHeight() const { return minTrackHeight_; }

protected:
    bool OnWindowMessage(WindowHandle window, uint32_t message, WParam wParam, LParam lParam,
                         LResult& result) override;

private:
    // Creates the permanent children in their order, stopping at the first that fails.
    bool CreateChildren();
    void Place();
    void OnEnable(bool enabled);
    // A minimise shows the mini window in place of this one; never two at a time.
    void EnterMiniMode();
    LResult OnPrivateMessage(uint32_t message, WParam wParam, LParam lParam);
    // Posts to one of the children; dropped while that part of the window is not built.
    void PostToChild(WindowHandle child, uint32_t message, WParam wParam, LParam lParam);

    CCurtainWindow curtain_;
    CWndTitle titleBar_;
    CTopBar topBarWindow_;
    CSceneBar sceneBarWindow_;
    CLayerBar layerBar_;
    CCanvasPanel canvasPanelWindow_;
    BorderWidths borders_{};
    int minTrackWidth_ = 0;
    int minTrackHeight_ = 0;
    bool curtainShown_ = false;  // the curtain is up because the window was disabled
    StreamRetries retries_;
    // The permanent children not built yet have no window: what is meant for them is dropped.
    WindowHandle topBar_ = platform::ui::kNoWindow;
    WindowHandle sceneBar_ = platform::ui::kNoWindow;
    WindowHandle canvasPanel_ = platform::ui::kNoWindow;
    // Last: it goes first, detaching its preview while the parts it reads still exist.
    std::unique_ptr<CMiniWindow> miniWindow_;
};

// Hit-test codes of OnNcHitTest.
inline constexpr uint32_t HTCLIENT = 1;
inline constexpr uint32_t HTLEFT = 10;
inline constexpr uint32_t HTRIGHT = 11;
inline constexpr uint32_t HTTOP = 12;
inline constexpr uint32_t HTTOPLEFT = 13;
inline constexpr uint32_t HTTOPRIGHT = 14;
inline constexpr uint32_t HTBOTTOM = 15;
inline constexpr uint32_t HTBOTTOMLEFT = 16;
inline constexpr uint32_t HTBOTTOMRIGHT = 17;

// The main window the UI thread builds (CView's default main-window factory).
MainWindowFactory MakeAppWndFactory();

}  // namespace ui
