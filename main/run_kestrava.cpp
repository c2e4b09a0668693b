/*
 * Puts the program's parts together and runs them. RunKestrava registers what the rest relies on,
 * then builds the view, the front that wraps it and a table of service callbacks, and hands the
 * front and the table to the application object, whose Run gives the result. QuitFromSignal is the
 * way in from outside that run.
 */
#include "main/run_kestrava.h"

#include <ctime>

#include "app/app.h"
#include "app/benchmark_start.h"
#include "app/commands/scene_capture_context.h"
#include "app/services/net_services.h"
#include "base/address_settings.h"
#include "base/logfile.h"
#include "broadcast/restream_state.h"
#include "main/splash.h"
#include "main/view_front.h"
#include "platform/ui/message_box.h"
#include "platform/x11/keyboard.h"
#include "video/sources/source_kinds.h"
#include "view/view.h"

int RunKestrava() {
    vcapture::RegisterSourceKinds();
    kestrava::InstallSceneCaptureContexts();
    bcast::SetRestreamDefaultAddress(GetAddressSettings().restream);
    ui::CView uiView;
    // Every window reaches the theme and the core through it, until the application is gone.
    ui::g_view = &uiView;
    // Locals end in reverse order, so the pointer is cleared after the application is destroyed
    // and while uiView still exists.
    const struct ForgetView {
        ~ForgetView() { ui::g_view = nullptr; }
    } forgetView;
    kestrava::CViewFront view(uiView);
    kestrava::AppServices services;
    services.showSplash = ShowSplash;
    services.destroySplash = DestroySplash;
    services.isShiftHeld = platform::x11::IsShiftHeld;
    services.isControlHeld = platform::x11::IsControlHeld;
    // The application does not exist yet at this point, so these callbacks look it up when they
    // are called.
    services.setupWorkspace = [] { kestrava::CApp::Instance()->SetupWorkspace(); };
    services.updateChatClient = [] { kestrava::CApp::Instance()->UpdateChatClient(); };
    services.initChatNotifier = [] { kestrava::CApp::Instance()->InitChatNotifier(); };
    services.loadPlugins = [] { kestrava::CApp::Instance()->Plugins().loadPlugins(); };
    services.releasePlugins = [] { kestrava::CApp::Instance()->Plugins().unloadAll(); };
    services.updateRecentThumbnails = [] { kestrava::CApp::Instance()->UpdateRecentThumbnails(std::time(nullptr)); };
    kestrava::InstallNetServices(services, view, kestrava::ProgramNetServicesSetup());
    if (kestrava::BenchmarkStartWanted()) {
        kestrava::InstallBenchmarkCamera();
        services.afterStart = kestrava::StartBenchmarkOutputs;
    }
    // The table is moved away here, so every service must be set before this line.
    kestrava::CKestrava app(view, std::move(services));
    g_logfile.PrintW("Running app");
    return app.Run();
}

// The quit is requested first, so a thread released from a question finds it already pending.
void QuitFromSignal() {
    kestrava::CApp::RequestQuitFromSignal();
    platform::ui::CancelAllQuestions();
}
