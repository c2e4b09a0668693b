/*
 * Holds one process-wide provider function and forwards each sink request to it.
 */
#include "platform/ui/preview_sink.h"

#include <atomic>

namespace platform::ui {

namespace {
std::atomic<PreviewSinkProvider> g_provider{nullptr};
}  // namespace

std::shared_ptr<IPreviewSink> GetPreviewSink(WindowHandle window) {
    // Loaded once, so a provider removed meanwhile can't turn the call into a null one.
    const PreviewSinkProvider provider = g_provider.load(std::memory_order_acquire);
    return provider && window != kNoWindow ? provider(window) : nullptr;
}

void SetPreviewSinkProvider(PreviewSinkProvider provider) { g_provider.store(provider, std::memory_order_release); }

}  // namespace platform::ui
