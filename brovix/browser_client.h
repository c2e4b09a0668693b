#pragma once
// The client of one browser of the browser source: it answers for that browser until the
// source detaches it (when the browser is closed), after which that browser's calls reach no
// source.
#include <memory>
#include <mutex>

#include "platform/web/client.h"

namespace brovix {

class BrowserSource;

class BrowserClient final : public platform::web::Client, public platform::web::RenderHandler {
public:
    BrowserClient(bool soundToLink, std::weak_ptr<BrowserSource> source);

    void Detach();
    std::shared_ptr<BrowserSource> Source() const;
    bool soundToLink() const { return soundToLink_; }

    platform::web::RenderHandler* GetRenderHandler() override { return this; }
    // The source's view size; empty once detached (the browser keeps its size).
    platform::web::ViewRect GetViewRect(platform::web::Browser& browser) override;
    void OnPaint(platform::web::Browser& browser, const uint8_t* buffer, int width, int height) override;

private:
    const bool soundToLink_;
    mutable std::mutex lock_;  // guards source_
    std::weak_ptr<BrowserSource> source_;
};

}  // namespace brovix
