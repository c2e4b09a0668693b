#pragma once
// The front of the user interface: the core starts and stops the UI through it, and every
// window reaches the core, the theme and the main window through it (g_view).
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "view/theme.h"
#include "view/window.h"

namespace ui {

// The core's dispatchers: (code, context, record) -> result.
using ViewHandler = int64_t (*)(uint32_t code, void* context, void* record);

// Builds the main window on the UI thread: `make` constructs the object (published at once, so
// code running during creation finds it), `create` creates its window.
struct MainWindowFactory {
    std::function<std::unique_ptr<CWindow>()> make;
    std::function<bool(CWindow&)> create;
};

class CView {
public:
    CView();
    virtual ~CView();
    CView(const CView&) = delete;
    CView& operator=(const CView&) = delete;

    // A handler set while the UI runs makes the main window show the core's project.
    virtual void SetCommandHandler(ViewHandler handler, void* context);
    virtual void SetActionHandler(ViewHandler handler, void* context);
    // Starts the UI on the GUI thread: builds the main window and runs the main message loop.
    virtual bool StartUiThread();
    virtual int OnCommand(int id, void* second, void* third);
    // 0 without a registered handler; the record stays the caller's.
    virtual int64_t DoAction(uint32_t code, void* record);
    virtual int64_t DoCommand(uint32_t code, void* record);

    // The project was opened or saved under a new name: the scene bar rebuilds (at once on the
    // UI thread, where the core calls it from its command handlers, and by a posted request), the
    // scene preview re-attaches and the title shows the new path. Nothing without a main window.
    virtual void NotifyProjectChanged();

    // Ends the main loop (WM_DESTROY to the main window), waits up to 3000 ms, then stops the
    // GUI thread; a UI that does not end is logged and left behind, never killed.
    void StopUiThread();

    // A quit signal: on the UI thread the main window hides and sends ACTION_QUIT without asking
    // anything. The thread that starts and stops the UI (not a signal handler); false when no UI
    // runs.
    bool QuitFromSignal();

    // Without a factory the UI builds the application's main window (ui::CAppWnd).
    void SetMainWindowFactory(MainWindowFactory factory);
    CWindow* GetMainWindow() const;
    WindowHandle GetMainWindowHandle() const;
    CTheme& Theme() { return theme_; }

private:
    struct Registration {
        ViewHandler handler = nullptr;
        void* context = nullptr;
    };
    // One run of the UI; the GUI thread holds it too, so a run left behind never touches a
    // destroyed view.
    struct UiRun;

    int64_t Call(const Registration& registration, uint32_t code, void* record);

    mutable std::mutex handlersLock_;  // a handler and its context change together
    Registration action_;
    Registration command_;
    std::shared_ptr<UiRun> ui_;  // null while no UI runs
    std::shared_ptr<UiRun> lastRun_;
    MainWindowFactory factory_;
    CTheme theme_;
};

extern CView* g_view;

}  // namespace ui
