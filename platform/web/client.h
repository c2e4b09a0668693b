#pragma once
// What a browser's owner implements: the client and its handlers, in the framework's shape.
// The client hands out its handlers (none: that kind of call is not wanted); every handler
// method but the audio handler's runs on the framework's UI thread (TaskRunner), with the
// browser it concerns.
#include <cstdint>
#include <memory>
#include <string>

namespace platform::web {

class Browser;

struct ViewRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

class RenderHandler {
public:
    virtual ~RenderHandler() = default;
    // The view's size, asked when the browser is made. An empty rectangle keeps the size the
    // browser was created with.
    virtual ViewRect GetViewRect(Browser& browser) = 0;
    // One painted picture of the whole view: width x height BGRA pixels, top row first, row
    // stride width x 4, alpha 255. The buffer is the framework's and valid during the call only.
    virtual void OnPaint(Browser& browser, const uint8_t* buffer, int width, int height) = 0;
};

// A frame of a page: the main frame or one of its sub-frames.
struct Frame {
    std::string identifier;
    bool isMain = false;
};

class LoadHandler {
public:
    virtual ~LoadHandler() = default;
    // A frame finished loading its document: the HTTP status of the document's answer, 0 when
    // none came (an error page, a document not from the network).
    virtual void OnLoadEnd(Browser& browser, const Frame& frame, int httpStatusCode) = 0;
};

class LifeSpanHandler {
public:
    virtual ~LifeSpanHandler() = default;
    // The page tried to open a pop-up (window.open, a link with a target). It never opens: the
    // framework blocks every pop-up, so this only tells.
    virtual void OnBeforePopup(Browser& browser, const std::string& targetUrl) = 0;
    // The browser is gone (closed, or the framework ended); the last call it gets.
    virtual void OnBeforeClose(Browser& browser) = 0;
};

class DisplayHandler {
public:
    virtual ~DisplayHandler() = default;
    // Something the page wrote to its console (level "log", "warning", "error", ...).
    virtual void OnConsoleMessage(Browser& browser, const std::string& level, const std::string& message,
                                  const std::string& source, int line) = 0;
};

class ContextMenuHandler {
public:
    virtual ~ContextMenuHandler() = default;
    // Before a context menu would show. A headless page shows none and the framework sends no
    // right-clicks, so this framework never calls it; the seam stays for the browser client.
    virtual void OnBeforeContextMenu(Browser& browser) = 0;
};

class AudioHandler {
public:
    virtual ~AudioHandler() = default;
    // The page's sound as the sound server delivers it from the page renderer's own sink:
    // interleaved signed 16-bit channels at the given rate. Called on the sound thread of
    // whoever captures it, never on the UI thread; a stream starts when the page's first sound
    // plays and stops when its last one has ended.
    virtual void OnAudioStreamStarted(Browser& browser, int channels, int sampleRate, int framesPerBuffer) = 0;
    virtual void OnAudioStreamPacket(Browser& browser, const int16_t* interleaved, int frames) = 0;
    virtual void OnAudioStreamStopped(Browser& browser) = 0;
};

class RequestHandler {
public:
    virtual ~RequestHandler() = default;
    // The page's renderer process ended (crashed, killed or out of memory): the page shows
    // nothing more until it is made again. `status` is Chromium's word for how it ended.
    virtual void OnRenderProcessTerminated(Browser& browser, const std::string& status) = 0;
    // A page in view gave no picture and answered no probe for kUnresponsiveMs: its renderer is
    // stuck (a script that never returns, a hung process). Said once per time it gets stuck.
    virtual void OnRenderProcessUnresponsive(Browser& browser) = 0;

    static constexpr uint32_t kUnresponsiveMs = 10000;
};

class Client {
public:
    virtual ~Client() = default;
    virtual RenderHandler* GetRenderHandler() { return nullptr; }
    virtual LoadHandler* GetLoadHandler() { return nullptr; }
    virtual LifeSpanHandler* GetLifeSpanHandler() { return nullptr; }
    virtual DisplayHandler* GetDisplayHandler() { return nullptr; }
    virtual ContextMenuHandler* GetContextMenuHandler() { return nullptr; }
    virtual RequestHandler* GetRequestHandler() { return nullptr; }
    // Asked for each stream event of the page's sound; none: the sound is not wanted.
    virtual AudioHandler* GetAudioHandler() { return nullptr; }
};

}  // namespace platform::web
