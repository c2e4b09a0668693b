#include "view/view.h"

#include "base/logfile.h"
#include "base/protocol/private_messages.h"
#include "platform/sys/event.h"
#include "platform/ui/gui_thread.h"
#include "platform/ui/message_box.h"
#include "platform/ui/message_loop.h"
#include "view/mainwindow/app_wnd.h"  // the default main window

namespace ui {

CView* g_view = nullptr;

namespace {

constexpr uint32_t kActionQuit = 1;          // the core's ACTION_QUIT
constexpr int kCloseCommand = 36885;         // close button of a title bar
constexpr uint32_t kUiStopWaitMs = 3000;
constexpr uint32_t kGuiStopWaitMs = 2000;

// Alt+"/" and Alt+"?" give command 104, Tab gives 1007; the main window ignores both, so these
// keys reach no window while the main loop runs.
const std::vector<platform::ui::Accelerator> kAccelerators = {
    {platform::ui::FALT, '/', 104},
    {platform::ui::FALT, '?', 104},
    {platform::ui::FVIRTKEY, platform::ui::VK_TAB, 1007},
};

void LogLeftBehind(const char* name, uint32_t ms) {
    g_logfile.PrintA("Thread \"%s\" did not end within %u ms; detached", name, ms);
}

}  // namespace

struct CView::UiRun {
    platform::sys::Event ended{true};
    std::atomic<CWindow*> mainWindow{nullptr};
    std::unique_ptr<CWindow> owned;  // GUI thread, or after the run ended
};

CView::CView() = default;

CView::~CView() {
    StopUiThread();
    if (lastRun_ && lastRun_->ended.IsSet()) {
        lastRun_->mainWindow = nullptr;
        lastRun_->owned.reset();
    }
    theme_.Clear();
}

void CView::SetCommandHandler(ViewHandler handler, void* context) {
    {
        std::lock_guard<std::mutex> guard(handlersLock_);
        command_ = {handler, context};
    }
    // A main window made before the core answered shows no project (an "Empty Project", a title
    // without path, no scene): it shows the core's once there is one to ask, whichever came first.
    if (!handler || !ui_) return;
    platform::ui::PostToGuiThread([run = ui_] {
        if (auto* main = dynamic_cast<CAppWnd*>(run->mainWindow.load(std::memory_order_acquire))) main->ShowProject();
    });
}

void CView::SetActionHandler(ViewHandler handler, void* context) {
    std::lock_guard<std::mutex> guard(handlersLock_);
    action_ = {handler, context};
}

int64_t CView::Call(const Registration& registration, uint32_t code, void* record) {
    Registration current;
    {
        std::lock_guard<std::mutex> guard(handlersLock_);
        current = registration;
    }
    return current.handler ? current.handler(code, current.context, record) : 0;
}

int64_t CView::DoAction(uint32_t code, void* record) { return Call(action_, code, record); }

int64_t CView::DoCommand(uint32_t code, void* record) { return Call(command_, code, record); }

int CView::OnCommand(int id, void* second, void*) {
    if (id == kCloseCommand) return static_cast<int>(DoAction(kActionQuit, second));
    return platform::ui::MessageBox(platform::ui::kNoWindow, "CView::OnCommand: Not implemented", "Kestrava",
                                    platform::ui::MB_ICONINFORMATION);
}

void CView::SetMainWindowFactory(MainWindowFactory factory) { factory_ = std::move(factory); }

CWindow* CView::GetMainWindow() const {
    const auto run = lastRun_;
    return run ? run->mainWindow.load(std::memory_order_acquire) : nullptr;
}

WindowHandle CView::GetMainWindowHandle() const {
    const CWindow* window = GetMainWindow();
    return window ? window->Handle() : platform::ui::kNoWindow;
}

void CView::NotifyProjectChanged() {
    auto* main = dynamic_cast<CAppWnd*>(GetMainWindow());
    if (!main) return;
    platform::ui::PostMessage(main->SceneBar().Handle(), WM_THUMBNAIL_READY, 0, 0);
    platform::ui::PostMessage(main->Handle(), WM_REATTACH_PREVIEW, 0, 0);
    platform::ui::PostMessage(main->Handle(), WM_UPDATE_TITLE, 0, 0);
    if (platform::ui::IsGuiThread()) main->SceneBar().UpdateScenes();
}

bool CView::StartUiThread() {
    if (ui_ || !platform::ui::StartGuiThread()) return false;
    UpdateDpiScale();
    auto run = std::make_shared<UiRun>();
    auto previous = lastRun_;
    // Published before the UI thread can look for the main window.
    ui_ = run;
    lastRun_ = run;
    const bool posted = platform::ui::PostToGuiThread([run, previous, factory = factory_.make ? factory_ : MakeAppWndFactory()] {
        if (previous) {  // the main window of an earlier run goes first
            previous->mainWindow = nullptr;
            previous->owned.reset();
        }
        if (factory.make) {
            run->owned = factory.make();
            run->mainWindow.store(run->owned.get(), std::memory_order_release);
        }
        if (run->owned && factory.create && factory.create(*run->owned)) {
            platform::ui::MessageLoopOptions options;
            options.accelerators = kAccelerators;
            options.acceleratorTarget = [run] {
                const CWindow* window = run->mainWindow.load(std::memory_order_acquire);
                return window ? window->Handle() : platform::ui::kNoWindow;
            };
            platform::ui::RunMessageLoop(options);
        }
        run->ended.Set();
    });
    if (!posted) {
        ui_.reset();
        lastRun_ = previous;
    }
    return posted;
}

bool CView::QuitFromSignal() {
    const auto run = ui_;
    if (!run) return false;
    return platform::ui::PostToGuiThread([this, run] {
        // As the main window's close does once the questions are answered.
        if (CWindow* window = run->mainWindow.load(std::memory_order_acquire)) window->Show(false);
        DoAction(kActionQuit, nullptr);
    });
}

void CView::StopUiThread() {
    if (!ui_) return;
    const auto run = std::move(ui_);
    if (CWindow* window = run->mainWindow.load(std::memory_order_acquire)) {
        const WindowHandle handle = window->Handle();
        platform::ui::RunOnGuiThread([handle] { platform::ui::SendMessage(handle, platform::ui::WM_DESTROY, 0, 0); },
                                     kUiStopWaitMs);
    }
    if (!run->ended.Wait(kUiStopWaitMs)) LogLeftBehind("UI", kUiStopWaitMs);
    if (!platform::ui::StopGuiThread(kGuiStopWaitMs)) LogLeftBehind("GUI", kGuiStopWaitMs);
}

}  // namespace ui
