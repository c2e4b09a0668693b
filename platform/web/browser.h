#pragma once
// One off-screen page of the framework (see framework.h): its host takes the calls that drive
// it. Host calls may come from any thread; once the browser is closed or the framework has
// ended they do nothing.
#include <memory>

namespace platform::web {

struct BrowserState;

class BrowserHost {
public:
    // A hidden browser paints nothing until shown again.
    void WasHidden(bool hidden);
    // Closes the page; its life-span handler's OnBeforeClose follows on the UI thread. A
    // forced close runs no "beforeunload" handler of the page (they never run here).
    void CloseBrowser(bool forceClose);
    // Kept for the page's sound: the sound of a page never reaches a sound device by itself
    // (it goes to the page renderer's own sink), so there is nothing to switch here yet.
    void SetAudioMuted(bool muted);
    bool IsAudioMuted() const;
    // One mouse-wheel turn at a view point, without modifier keys. Deltas keep the framework's
    // sign: positive deltaY scrolls up (towards the page's top), positive deltaX to the left.
    void SendMouseWheelEvent(int x, int y, int deltaX, int deltaY);

private:
    friend class Browser;
    explicit BrowserHost(BrowserState& state) : state_(state) {}
    BrowserState& state_;
};

class Browser {
public:
    explicit Browser(std::shared_ptr<BrowserState> state);
    Browser(const Browser&) = delete;
    Browser& operator=(const Browser&) = delete;

    // Unique among the browsers of one framework start, from 1.
    int GetIdentifier() const;
    BrowserHost& GetHost() { return host_; }
    BrowserState& State() { return *state_; }

private:
    std::shared_ptr<BrowserState> state_;
    BrowserHost host_;
};

}  // namespace platform::web
