#pragma once
// What the application object needs of the user interface's front: starting and stopping the UI
// thread and the two handlers through which every window reaches the core.
#include <cstdint>
#include <optional>

#include "base/fit_inside.h"
#include "platform/ui/payload.h"
#include "platform/ui/window_handle.h"

namespace kestrava {

// (code, context, record) -> result; the record stays the caller's.
using ViewHandler = int64_t (*)(uint32_t code, void* context, void* record);

class IAppView {
public:
    virtual ~IAppView() = default;
    // Builds the main window on the GUI thread and runs its loop; false when it cannot.
    virtual bool StartUiThread() = 0;
    // A quit signal reached the main loop: the UI hides its main window and sends ACTION_QUIT
    // itself, asking nothing. False when no UI runs to do so.
    virtual bool QuitFromSignal() { return false; }
    // Ends the UI within a bounded wait.
    virtual void StopUiThread() = 0;
    // A null handler unregisters: the UI's calls then answer 0.
    virtual void SetActionHandler(ViewHandler handler, void* context) = 0;
    virtual void SetCommandHandler(ViewHandler handler, void* context) = 0;
    // After the project was saved under a new name or replaced: the user interface refreshes its
    // scene bar, title and preview binding. UI thread.
    virtual void NotifyProjectChanged() = 0;
    // Posts a private message to the main window, any thread. False while there is no main
    // window (before the UI thread made it, after it is gone); the payload is freed either way.
    virtual bool PostToMainWindow(uint32_t message, uintptr_t wParam, intptr_t lParam, platform::ui::Payload payload) {
        (void)message, (void)wParam, (void)lParam, (void)payload;
        return false;
    }
    // The main window, for the windows the core opens on its behalf; kNoWindow while there is
    // none. UI thread.
    virtual platform::ui::WindowHandle MainWindowHandle() { return platform::ui::kNoWindow; }
    // The outer size of the main window's scene preview; nothing while there is no main window.
    // UI thread.
    virtual std::optional<SizeI> ScenePreviewSize() { return std::nullopt; }
};

}  // namespace kestrava
