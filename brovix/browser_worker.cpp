/*
 * Polls the link for pending updates on the source's own thread and turns each into a new browser.
 * The loop ends when the source or the thread's token asks for it, or when an exception arrives.
 */
#include "brovix/browser_worker.h"

#include <cstdio>
#include <stdexcept>
#include <string>

namespace brovix {

namespace {

constexpr uint32_t kUpdateLookMs = 10;

void RunWorker(BrowserSource& source, avlink::i_server& server, const platform::sys::StopToken& token) {
    avlink::shr_avsource& link = server.source();
    try {
        while (!source.stopRequested() && !token.StopRequested()) {
            if (link.updatePending()) {
                // The values are copied out of the link before the pending mark is cleared.
                source.applySettings(true, SettingsFromLink(link));
                link.clearUpdatePending();
            }
            token.SleepFor(kUpdateLookMs);
        }
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "brovix: the browser worker failed: %s\n", failure.what());
        source.requestStop();
        link.setOpenFlag(false);
    }
}

}  // namespace

bool StartBrowserWorker(BrowserSource& source, avlink::i_server& server) {
    // Both are captured by reference, so they must outlive the thread.
    return source.workerThread().Start("browser worker", [&source, &server](const platform::sys::StopToken& token) {
        RunWorker(source, server, token);
    });
}

}  // namespace brovix
