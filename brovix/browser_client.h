#pragma once
// The client of one browser of the browser source: it answers for that browser until the
// source detaches it (when the browser is closed), after which that browser's calls reach no
// source. It hands the source the view size, the painted pictures and the load ends, and keeps
// pop-ups away; a page whose renderer crashed or got stuck is made anew. While it takes the page's sound for the link it is the audio handler, and the
// sound goes to the source's AUDIO section. It offers no display handler (the page's console output stays Chromium's own)
// and no context-menu handler (a headless page never shows a context menu).
#include <memory>
#include <mutex>

#include "platform/web/client.h"

namespace brovix {

class BrowserSource;

class BrowserClient final : public platform::web::Client,
                            public platform::web::RenderHandler,
                            public platform::web::LoadHandler,
                            public platform::web::LifeSpanHandler,
                            public platform::web::RequestHandler,
                            public platform::web::AudioHandler {
public:
    BrowserClient(bool soundToLink, std::weak_ptr<BrowserSource> source);

    void Detach();
    std::shared_ptr<BrowserSource> Source() const;
    bool soundToLink() const { return soundToLink_; }

    platform::web::RenderHandler* GetRenderHandler() override { return this; }
    platform::web::LoadHandler* GetLoadHandler() override { return this; }
    platform::web::LifeSpanHandler* GetLifeSpanHandler() override { return this; }
    platform::web::AudioHandler* GetAudioHandler() override { return soundToLink_ ? this : nullptr; }
    platform::web::RequestHandler* GetRequestHandler() override { return this; }

    // The source's view size; empty once detached (the browser keeps its size).
    platform::web::ViewRect GetViewRect(platform::web::Browser& browser) override;
    void OnPaint(platform::web::Browser& browser, const uint8_t* buffer, int width, int height) override;
    void OnLoadEnd(platform::web::Browser& browser, const platform::web::Frame& frame, int httpStatusCode) override;
    // The framework has already refused the pop-up: no window and no browser are made for it.
    void OnBeforePopup(platform::web::Browser& browser, const std::string& targetUrl) override;
    void OnBeforeClose(platform::web::Browser& browser) override;
    // A crashed or stuck page is made anew at once (and said on stderr).
    void OnRenderProcessTerminated(platform::web::Browser& browser, const std::string& status) override;
    void OnRenderProcessUnresponsive(platform::web::Browser& browser) override;
    // Each stream start gives the source a new sound converter, its stop releases it.
    void OnAudioStreamStarted(platform::web::Browser& browser, int channels, int sampleRate,
                              int framesPerBuffer) override;
    void OnAudioStreamPacket(platform::web::Browser& browser, const int16_t* interleaved, int frames) override;
    void OnAudioStreamStopped(platform::web::Browser& browser) override;

private:
    const bool soundToLink_;
    mutable std::mutex lock_;  // guards source_
    std::weak_ptr<BrowserSource> source_;
};

}  // namespace brovix
