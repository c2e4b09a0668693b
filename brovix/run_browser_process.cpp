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
#include "brovix/renderer_restarts.h"
#include "platform/sys/clock.h"

namespace brovix {

namespace {

constexpr uint32_t kOpenFlagLookMs = 30;

std::mutex g_runsLock;
int g_runs = 0;  // runs that passed the framework start and have not ended; under g_runsLock

// The texts kestrava's user would have seen in a message box; brovix has no window, so they go
// to stderr, which kestrava passes on to its own.
void ReportLinkFailure(const std::string& why) {
    std::fprintf(stderr, "%s\n", why.c_str());
    // A failure to make our own end of the link (not a missing far end) is a failed load.
    if (why != "Error start server" && why != "Error open event") std::fprintf(stderr, "Error load server!\n");
    std::fflush(stderr);
}

bool StartFramework(platform::web::Framework& framework, const platform::web::FrameworkSettings& settings) {
    {
        std::lock_guard<std::mutex> guard(g_runsLock);
        if (g_runs > 0) return true;  // already running for an earlier run
    }
    if (framework.Start(settings)) return true;
    std::fprintf(stderr, "brovix: the page renderer did not start: %s\n", framework.Error().c_str());
    return false;
}

// Ends the process with `code` when this was the last run.
void EndRun(int code) {
    std::unique_lock<std::mutex> guard(g_runsLock);
    if (g_runs > 0) --g_runs;
    if (g_runs == 0) {
        guard.unlock();
        EndProcess(code);
    }
}

// Chromium's end as its framework reports it (on the framework's UI thread), taken by the main
// thread, which starts it again.
class RendererEnd {
public:
    void Ended(const std::string& why) {
        std::lock_guard<std::mutex> guard(lock_);
        ended_ = true;
        why_ = why;
    }
    bool Take(std::string& why) {
        std::lock_guard<std::mutex> guard(lock_);
        if (!ended_) return false;
        ended_ = false;
        why = why_;
        return true;
    }

private:
    std::mutex lock_;
    bool ended_ = false;
    std::string why_;
};

// Sleeps `ms` in steps; false as soon as the link is closed.
bool WaitWhileOpen(avlink::shr_avsource& link, uint32_t ms) {
    for (uint32_t slept = 0; link.isOpen(); slept += kOpenFlagLookMs) {
        if (slept >= ms) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(kOpenFlagLookMs));
    }
    return false;
}

// Starts Chromium again after it ended and has the page made anew; false when it failed to
// start too often in a row (or the link closed meanwhile: then nothing is left to do).
bool RestartRenderer(platform::web::Framework& framework, const platform::web::FrameworkSettings& settings,
                     BrowserSource& source, avlink::shr_avsource& link, RestartBackOff& backOff, int64_t ranMs,
                     std::string why) {
    // What is left of the ended one: its UI thread and its profile.
    framework.Shutdown();
    for (int failed = 0;;) {
        const uint32_t delayMs = backOff.NextDelayMs(ranMs);
        std::fprintf(stderr, "brovix: Chromium ended (%s); starting it again in %u ms\n", why.c_str(), delayMs);
        if (!WaitWhileOpen(link, delayMs)) return true;
        if (framework.Start(settings)) {
            std::fprintf(stderr, "brovix: Chromium started again; the page is made anew\n");
            source.remake();
            return true;
        }
        why = framework.Error();
        ranMs = 0;
        if (++failed >= RestartBackOff::kMaxFailedStarts) {
            std::fprintf(stderr, "brovix: Chromium did not start again in %d tries (%s); giving up\n", failed,
                         why.c_str());
            return false;
        }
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
    avlink::shr_avsource& link = server.source();
    // Set before the link starts, so that a "close" that comes while Chromium starts is kept.
    link.setOpenFlag(true);
    // Our end of the link comes before Chromium: kestrava sees at once that brovix runs, and can
    // close it, however long Chromium takes to start or whether it starts at all.
    try {
        server.start();
    } catch (const std::exception& failure) {
        ReportLinkFailure(failure.what());
        EndRun(kExitClosed);
        return 0;
    }
    auto rendererEnd = std::make_shared<RendererEnd>();
    platform::web::FrameworkSettings settings = PageRendererSettings();
    settings.onEnded = [rendererEnd](const std::string& why) { rendererEnd->Ended(why); };
    if (!StartFramework(framework, settings)) {
        EndRun(kExitNoRenderer);
        return 0;
    }
    // Kept for the life of the process: the command thread may scroll through it at any time.
    static std::shared_ptr<BrowserSource> source;
    source = std::make_shared<BrowserSource>(framework, server);
    if (!StartBrowserWorker(*source, server)) link.setOpenFlag(false);
    // The first browser comes with the first "Update".
    source->applySettings(false, SettingsFromLink(link));
    handler.SetScrollReceiver(source.get());
    sound.SetListener(source.get());
    {
        std::lock_guard<std::mutex> guard(g_runsLock);
        ++g_runs;
    }
    RestartBackOff backOff;
    int64_t startedNs = platform::sys::MonotonicNs();
    // The flag is a plain value of the endpoint, written by the command thread or the worker.
    while (link.isOpen()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kOpenFlagLookMs));
        std::string why;
        if (!rendererEnd->Take(why)) continue;
        const int64_t ranMs = (platform::sys::MonotonicNs() - startedNs) / 1'000'000;
        if (!RestartRenderer(framework, settings, *source, link, backOff, ranMs, why)) {
            source->requestStop();
            EndRun(kExitNoRenderer);
            return 0;
        }
        startedNs = platform::sys::MonotonicNs();
    }
    link.setOpenFlag(false);
    source->requestStop();
    EndRun(kExitClosed);
    return 0;
}

}  // namespace brovix
