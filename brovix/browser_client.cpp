#include "brovix/browser_client.h"

#include "brovix/browser_source.h"

namespace brovix {

BrowserClient::BrowserClient(bool soundToLink, std::weak_ptr<BrowserSource> source)
    : soundToLink_(soundToLink), source_(std::move(source)) {}

void BrowserClient::Detach() {
    std::lock_guard<std::mutex> guard(lock_);
    source_.reset();
}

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

void BrowserClient::OnPaint(platform::web::Browser&, const uint8_t*, int, int) {
    // The pictures' way to the link is the paint handler's own piece; the view size is all the
    // browser source needs from its client.
}

}  // namespace brovix
