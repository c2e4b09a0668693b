#include "brovix/run_browser_process.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>

#include "base/app_settings.h"
#include "brovix/browser_source.h"
#include "brovix/browser_worker.h"
#include "brovix/chromium_switches.h"
#include "brovix/page_object.h"
#include "brovix/process_end.h"

namespace brovix {

namespace {

constexpr uint32_t kOpenFlagLookMs = 30;

std::mutex g_runsLock;
int g_runs = 0;  // runs that passed the framework start and have not ended; under g_runsLock

bool StartFramework(platform::web::Framework& framework) {
    {
        std::lock_guard<std::mutex> guard(g_runsLock);
        if (g_runs > 0) return true;  // already running for an earlier run
    }
    if (framework.Start(PageRendererSettings())) return true;
    std::fprintf(stderr, "brovix: the page renderer did not start: %s\n", framework.Error().c_str());
    return false;
}

// Ends the process when this was the last run.
void EndRun() {
    std::unique_lock<std::mutex> guard(g_runsLock);
    if (g_runs > 0) --g_runs;
    if (g_runs == 0) {
        guard.unlock();
        EndProcess(kExitClosed);
    }
}

}  // namespace

platform::web::FrameworkSettings PageRendererSettings() {
    platform::web::FrameworkSettings settings;
    settings.program = GetAppSetting("page_renderer");
    settings.switches = ChromiumSwitches(SwitchesFromSetting(GetAppSetting("page_renderer_switches")));
    settings.documentScripts = {PageObjectScript()};
    settings.onEnded = [](const std::string& why) {
        std::fprintf(stderr, "brovix: the page renderer ended: %s\n", why.c_str());
    };
    return settings;
}

int RunBrowserProcess(avlink::i_server& server, CommandHandler& handler, platform::web::Framework& framework,
                      PageSound& sound) {
    if (!StartFramework(framework)) {
        EndRun();
        return 0;
    }
    avlink::shr_avsource& link = server.source();
    // Kept for the life of the process: the command thread may scroll through it at any time.
    static std::shared_ptr<BrowserSource> source;
    source = std::make_shared<BrowserSource>(framework, server);
    // Set before the worker starts, so that a quick failure of the link start clears it for good.
    link.setOpenFlag(true);
    if (!StartBrowserWorker(*source, server)) link.setOpenFlag(false);
    // The first browser comes with the first "Update".
    source->applySettings(false, SettingsFromLink(link));
    handler.SetScrollReceiver(source.get());
    sound.SetListener(source.get());
    {
        std::lock_guard<std::mutex> guard(g_runsLock);
        ++g_runs;
    }
    // The flag is a plain value of the endpoint, written by the command thread or the worker.
    while (link.isOpen()) std::this_thread::sleep_for(std::chrono::milliseconds(kOpenFlagLookMs));
    link.setOpenFlag(false);
    source->requestStop();
    EndRun();
    return 0;
}

}  // namespace brovix
