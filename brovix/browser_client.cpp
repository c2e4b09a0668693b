/*
 * Passes the browser's callbacks on to the source, which it knows only through a weak pointer.
 * Each forwarding callback first asks Source() for a strong pointer and does nothing when it gets
 * none, either because Detach ran or because the source is gone. The lock covers just that pointer
 * and is free again before the source is called, so the source may take its own lock.
 */
#include "brovix/browser_client.h"

#include "brovix/browser_source.h"

namespace brovix {

BrowserClient::BrowserClient(bool soundToLink, std::weak_ptr<BrowserSource> source)
    : soundToLink_(soundToLink), source_(std::move(source)) {}

// A callback that got its strong pointer before this still finishes on the source; only later ones
// find nothing.
void BrowserClient::Detach() {
    std::lock_guard<std::mutex> guard(lock_);
    source_.reset();
}

// The returned pointer keeps the source alive for as long as the caller holds it, even if its last
// other owner lets go meanwhile.
std::shared_ptr<BrowserSource> BrowserClient::Source() const {
    std::lock_guard<std::mutex> guard(lock_);
    return source_.lock();
}

platform::web::ViewRect BrowserClient::GetViewRect(platform::web::Browser&) {
    const std::shared_ptr<BrowserSource> source = Source();
    if (!source) return {};
    platform::web::ViewRect rect;
    source->viewSize(rect.width, rect.height);
    return rect;
}

void BrowserClient::OnPaint(platform::web::Browser&, const uint8_t* buffer, int width, int height) {
    if (const std::shared_ptr<BrowserSource> source = Source()) source->paint(buffer, width, height);
}

void BrowserClient::OnLoadEnd(platform::web::Browser&, const platform::web::Frame&, int httpStatusCode) {
    // Any frame's load counts, a sub-frame's too.
    if (const std::shared_ptr<BrowserSource> source = Source()) source->loadEnded(httpStatusCode);
}

void BrowserClient::OnBeforePopup(platform::web::Browser&, const std::string&) {}

void BrowserClient::OnBeforeClose(platform::web::Browser&) {
    // A browser closed through the source is detached first, so its late close does not clear the
    // loaded flag of the browser that replaced it.
    if (const std::shared_ptr<BrowserSource> source = Source()) source->setLoaded(false);
}

void BrowserClient::OnRenderProcessTerminated(platform::web::Browser&, const std::string& status) {
    // The source queues the closing and the making as UI tasks, so this browser is not destroyed
    // inside its own callback.
    if (const std::shared_ptr<BrowserSource> source = Source()) source->remakeFailedPage("its renderer " + status);
}

void BrowserClient::OnRenderProcessUnresponsive(platform::web::Browser&) {
    if (const std::shared_ptr<BrowserSource> source = Source())
        source->remakeFailedPage("it gave no picture and no answer for " +
                                 std::to_string(kUnresponsiveMs / 1000) + " s");
}

void BrowserClient::OnAudioStreamStarted(platform::web::Browser&, int, int, int) {
    // The sink delivers the link's format whatever the page plays, so the stream's own channels
    // and rate need no converting.
    if (const std::shared_ptr<BrowserSource> source = Source()) source->sound().StreamStarted();
}

void BrowserClient::OnAudioStreamPacket(platform::web::Browser&, const int16_t* interleaved, int frames) {
    if (const std::shared_ptr<BrowserSource> source = Source()) source->sound().Packet(interleaved, frames);
}

void BrowserClient::OnAudioStreamStopped(platform::web::Browser&) {
    if (const std::shared_ptr<BrowserSource> source = Source()) source->sound().StreamStopped();
}

}  // namespace brovix
