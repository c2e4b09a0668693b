#include "brovix/browser_worker.h"

#include <cstdio>
#include <stdexcept>
#include <string>

namespace brovix {

namespace {

constexpr uint32_t kUpdateLookMs = 10;

// The texts kestrava's user would have seen in a message box; brovix has no window, so they go
// to stderr, which kestrava passes on to its own.
void ReportStartFailure(const std::string& why) {
    std::fprintf(stderr, "%s\n", why.c_str());
    // A failure to make our own end of the link (not a missing far end) is a failed load.
    if (why != "Error start server" && why != "Error open event") std::fprintf(stderr, "Error load server!\n");
    std::fflush(stderr);
}

void RunWorker(BrowserSource& source, avlink::i_server& server, const platform::sys::StopToken& token) {
    avlink::shr_avsource& link = server.source();
    try {
        server.start();
        while (!source.stopRequested() && !token.StopRequested()) {
            if (link.updatePending()) {
                source.applySettings(true, SettingsFromLink(link));
                link.clearUpdatePending();
            }
            token.SleepFor(kUpdateLookMs);
        }
    } catch (const std::exception& failure) {
        ReportStartFailure(failure.what());
        source.requestStop();
        link.setOpenFlag(false);
    }
}

}  // namespace

bool StartBrowserWorker(BrowserSource& source, avlink::i_server& server) {
    return source.workerThread().Start("browser worker", [&source, &server](const platform::sys::StopToken& token) {
        RunWorker(source, server, token);
    });
}

}  // namespace brovix
