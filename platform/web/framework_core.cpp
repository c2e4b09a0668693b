/*
 * Runs one Chromium over its DevTools pipe and turns its events and replies into handler calls on
 * the UI thread. The connection's callbacks post their work there, where the state of a browser is
 * used without a lock; `lock` covers the browser map, the error text and the start and end flags.
 * A rendered browser runs a loop of its own: Tick asks the clock, BeginFrame sends the command,
 * and FrameAnswered paints what changed. Watch looks once a second for pages that went quiet.
 * Posted work that needs the core holds a weak pointer, so a waiting task does not keep it alive.
 */
#include "platform/web/framework_core.h"

#include "platform/sys/clock.h"
#include "platform/sys/debug_output.h"
#include "platform/sys/folders.h"

namespace platform::web {

namespace {

// Chromium takes well under a second to answer at start; a loaded machine may take longer.
constexpr uint32_t kStartBoundMs = 20000;
// One command while a browser is made.
constexpr uint32_t kCommandBoundMs = 10000;
constexpr int kMaxViewSide = 16384;
// Quality 90: JPEG at 90 stays within a few levels of the page's colours; PNG (which would keep
// the page's alpha) costs more to make and to read, WebP lossy three times the time.
constexpr int kJpegQuality = 90;
// Watch runs at this step, so the two limits below may be noticed up to about a second late.
constexpr int64_t kWatchIntervalNs = 1'000'000'000;
// A page that gave no picture for this long is asked whether its renderer still answers; a
// still page answers, a stuck one does not.
constexpr int64_t kProbeAfterNs = 2'000'000'000;
// Widened before multiplying, because ten seconds in nanoseconds, 10,000,000,000, do not fit in 32
// bits.
constexpr int64_t kUnresponsiveNs = int64_t(RequestHandler::kUnresponsiveMs) * 1'000'000;

}  // namespace

// Chromium comes first because the connection needs its pipe, and the UI runner starts before the
// connection so that the first event has a thread to go to. A failure undoes nothing here: the
// caller must then call Shutdown, as Framework::Start does. The core has to be owned by a
// shared_ptr already, or the weak pointers taken here would be empty.
bool FrameworkCore::Start(std::string& why) {
    const std::filesystem::path profileParent =
        settings.profileParent.empty() ? sys::RuntimeFolder() : settings.profileParent;
    const auto pipe = chromium.Start(settings.program, settings.switches, profileParent, why);
    if (!pipe) return false;
    // The core owns the connection, so a strong pointer in these callbacks would form a cycle and
    // neither would be freed.
    std::weak_ptr<FrameworkCore> weak = weak_from_this();
    connection = std::make_unique<DevToolsConnection>(
        pipe->readFd, pipe->writeFd,
        [weak](DevToolsMessage&& message) {
            if (auto core = weak.lock()) core->OnEvent(std::move(message));
        },
        [weak](const std::string& reason) {
            if (auto core = weak.lock()) core->OnBroken(reason);
        });
    if (!ui.Start("web ui") || !connection->Start()) {
        why = "the framework's threads could not be started";
        return false;
    }
    // The call only shows that Chromium answers; the version itself is not used.
    const DevToolsReply version = connection->Call("Browser.getVersion", Json::object(), "", kStartBoundMs);
    if (!version.ok) {
        why = "Chromium did not answer on its DevTools pipe: " + version.error;
        return false;
    }
    {
        std::lock_guard<std::mutex> guard(lock);
        // Until this is set OnBroken ignores a break, so a failed start is reported by the return
        // value alone and not by onEnded as well.
        started = true;
    }
    // Starts the watch loop; from then on each run posts the next.
    ui.PostAt(sys::MonotonicNs() + kWatchIntervalNs, [weak] {
        if (auto core = weak.lock()) core->Watch();
    });
    // A break between the answer and now was not taken for an end: take it now.
    if (connection->Broken()) OnBroken(connection->Error());
    return true;
}

void FrameworkCore::Shutdown() {
    {
        std::lock_guard<std::mutex> guard(lock);
        if (shuttingDown) return;
        // Set before the connection is closed, so that OnBroken does not take the break that
        // follows for an unexpected end. It also makes a second call return at once, even while
        // the first is still at work.
        shuttingDown = true;
    }
    if (connection) connection->Close();
    chromium.Stop();
    std::weak_ptr<FrameworkCore> weak = weak_from_this();
    // Posted, not called, because OnBeforeClose belongs on the UI thread; it has to be queued
    // before the runner is told to stop.
    ui.Post([weak] {
        if (auto core = weak.lock()) core->CloseAll();
    });
    ui.Stop(TaskRunner::kStopBoundMs);
}

std::string FrameworkCore::Error() const {
    std::lock_guard<std::mutex> guard(lock);
    return error;
}

void FrameworkCore::OnEvent(DevToolsMessage&& message) {
    std::weak_ptr<FrameworkCore> weak = weak_from_this();
    // The message moves into the task, so the handlers run on the UI thread while the connection
    // goes on reading.
    ui.Post([weak, message = std::move(message)] {
        if (auto core = weak.lock()) core->HandleEvent(message);
    });
}

void FrameworkCore::OnBroken(const std::string& why) {
    {
        std::lock_guard<std::mutex> guard(lock);
        // Lets only the first break through, and only between a finished start and a shutdown, so
        // onEnded is called at most once. The reason is stored under the same lock as the flag:
        // whoever sees `ended` also finds the text. shuttingDown stays false, so a later Shutdown
        // still does its full work.
        if (!started || ended || shuttingDown) return;
        ended = true;
        error = "Chromium ended: " + why;
    }
    chromium.Stop();
    std::weak_ptr<FrameworkCore> weak = weak_from_this();
    ui.Post([weak] {
        auto core = weak.lock();
        if (!core) return;
        core->CloseAll();
        if (core->settings.onEnded) core->settings.onEnded(core->Error());
    });
}

// The pointer is copied under the lock, so the browser stays alive for the caller even if it
// leaves the map meanwhile.
std::shared_ptr<Browser> FrameworkCore::Find(const std::string& sessionId) {
    std::lock_guard<std::mutex> guard(lock);
    const auto found = browsers.find(sessionId);
    return found == browsers.end() ? nullptr : found->second;
}

bool FrameworkCore::SendToPage(const BrowserState& state, std::string_view method, const Json& params,
                               DevToolsConnection::ReplyHandler done) {
    return connection->Send(method, params, state.sessionId, std::move(done));
}

// Creates a target, attaches a session, registers the browser, sets the page up and only then
// navigates. Each awaited command holds the UI thread, so events that arrive meanwhile are handled
// after the current task. A failure once the target exists closes it again, with `closed` set
// beforehand so that Closed returns before it reaches any handler.
std::shared_ptr<Browser> FrameworkCore::CreateBrowser(const WindowInfo& window, std::shared_ptr<Client> client,
                                                      const std::string& url, const BrowserSettings& browserSettings) {
    const auto refuse = [](const std::string& why) -> std::shared_ptr<Browser> {
        sys::DebugOutput("No browser made: " + why + "\n");
        return nullptr;
    };
    if (!ui.OnThread()) return refuse("not on the framework's UI thread");
    {
        std::lock_guard<std::mutex> guard(lock);
        if (ended || shuttingDown) return refuse(ended ? error : "the framework is shutting down");
    }
    auto state = std::make_shared<BrowserState>();
    {
        std::lock_guard<std::mutex> guard(lock);
        state->identifier = nextIdentifier++;
    }
    state->client = std::move(client);
    state->core = weak_from_this();
    RenderHandler* render = state->client ? state->client->GetRenderHandler() : nullptr;
    state->width = window.width;
    state->height = window.height;
    auto browser = std::make_shared<Browser>(state);
    if (render) {
        // The page does not exist yet: the browser handed to GetViewRect has neither target nor
        // session. An empty rectangle leaves the window's size in force.
        const ViewRect rect = render->GetViewRect(*browser);
        if (rect.width > 0 && rect.height > 0) {
            state->width = rect.width;
            state->height = rect.height;
        }
    }
    if (state->width <= 0 || state->height <= 0 || state->width > kMaxViewSide || state->height > kMaxViewSide)
        return refuse("view size " + std::to_string(state->width) + "x" + std::to_string(state->height));
    const int rate = browserSettings.windowlessFrameRate;
    // A rate outside 1 to 60 becomes 30, not the nearest limit: 120 gives 33,333,333 ns, the same
    // as 30.
    state->clock = FrameClock(1'000'000'000 / (rate >= 1 && rate <= 60 ? rate : 30));
    // Without a render handler no Tick is started below, and Watch expects no pictures from the
    // page.
    state->rendered = render != nullptr;

    // Its frames are drawn only when asked for (Tick).
    const DevToolsReply target = connection->Call("Target.createTarget",
                                                  {{"url", "about:blank"},
                                                   {"width", state->width},
                                                   {"height", state->height},
                                                   {"enableBeginFrameControl", true}},
                                                  "", kCommandBoundMs);
    // Read before `ok` is checked, which StringField allows: a result that is no object gives
    // nothing.
    const auto targetId = StringField(target.result, "targetId");
    if (!target.ok || !targetId) return refuse("Target.createTarget: " + target.error);
    state->targetId = *targetId;
    // With "flatten" the page's messages travel on the same pipe and carry their own sessionId,
    // which HandleEvent needs to find the browser.
    const DevToolsReply attached = connection->Call(
        "Target.attachToTarget", {{"targetId", state->targetId}, {"flatten", true}}, "", kCommandBoundMs);
    const auto sessionId = StringField(attached.result, "sessionId");
    // A browser that was never handed out gets no handler calls.
    if (!attached.ok || !sessionId) {
        state->closed = true;
        CloseTarget(browser);
        return refuse("Target.attachToTarget: " + attached.error);
    }
    state->sessionId = *sessionId;
    {
        std::lock_guard<std::mutex> guard(lock);
        // Registered before the events are switched on, because events for a session missing from
        // the map are dropped and CloseAll would pass the browser over.
        browsers[state->sessionId] = browser;
    }

    // All of this is in place before the navigation, so the first real document already runs the
    // document scripts and its load events are seen.
    std::vector<std::pair<std::string, Json>> setup = {
        {"Page.enable", Json::object()},
        {"Inspector.enable", Json::object()},  // tells of a crashed renderer
        {"Network.enable", Json::object()},
        {"Emulation.setDeviceMetricsOverride",
         {{"width", state->width}, {"height", state->height}, {"deviceScaleFactor", 1}, {"mobile", false}}},
    };
    // Console events are requested only when there is a handler to receive them.
    if (state->client && state->client->GetDisplayHandler()) setup.push_back({"Runtime.enable", Json::object()});
    for (const std::string& script : settings.documentScripts)
        setup.push_back({"Page.addScriptToEvaluateOnNewDocument", {{"source", script}}});
    for (const auto& [method, params] : setup) {
        const DevToolsReply reply = connection->Call(method, params, state->sessionId, kCommandBoundMs);
        if (!reply.ok) {
            {
                std::lock_guard<std::mutex> guard(lock);
                // Leaves the map first, so events already queued for this session no longer find a
                // browser.
                browsers.erase(state->sessionId);
            }
            state->closed = true;
            CloseTarget(browser);
            return refuse(method + ": " + reply.error);
        }
    }
    // Not awaited: Chromium answers a navigation only once the page's server has, if ever.
    if (!url.empty()) SendToPage(*state, "Page.navigate", {{"url", url}});
    // The quiet time that Watch measures starts here, so the time spent on the set-up does not
    // count against the page.
    state->lastSignNs = sys::MonotonicNs();
    // The first call starts the frame loop; each later Tick is posted by the one before it.
    if (state->rendered) Tick(browser);
    return browser;
}

// The reply handler holds the browser itself, so its state lasts until the answer is in. When the
// session's end has been handled by then, the `closed` flag makes the second call to Closed do
// nothing.
void FrameworkCore::CloseTarget(const std::shared_ptr<Browser>& browser) {
    std::weak_ptr<FrameworkCore> weak = weak_from_this();
    // The page's session ends with "Target.detachedFromTarget"; the answer closes it as well, so
    // that a close is complete whichever comes first.
    connection->Send("Target.closeTarget", {{"targetId", browser->State().targetId}}, "",
                     [weak, browser](DevToolsReply&&) {
                         if (auto core = weak.lock())
                             core->ui.Post([weak, browser] {
                                 if (auto alive = weak.lock()) alive->Closed(browser);
                             });
                     });
}

// Messages without a session come from the browser as a whole, and of those only the end of a
// session matters; the others go to the page they name. An event for a session no longer in the
// map, as after a close, is dropped, and so is one whose parameters do not parse. The client and
// each of its handlers may be absent.
void FrameworkCore::HandleEvent(const DevToolsMessage& message) {
    if (message.sessionId.empty()) {
        if (message.method == "Target.detachedFromTarget") {
            if (const auto session = ParseDetachedSession(message.params)) {
                if (auto browser = Find(*session)) Closed(browser);
            }
        }
        return;
    }
    const std::shared_ptr<Browser> browser = Find(message.sessionId);
    if (!browser) return;
    BrowserState& state = browser->State();
    Client* client = state.client.get();
    if (message.method == "Page.frameStartedLoading") {
        if (const auto frameId = ParseFrameId(message.params)) state.loads.Started(*frameId);
    } else if (message.method == "Network.responseReceived") {
        if (const auto response = ParseDocumentResponse(message.params))
            state.loads.DocumentStatus(response->frameId, response->status);
    } else if (message.method == "Page.frameStoppedLoading") {
        const auto frameId = ParseFrameId(message.params);
        // Without a frame id there is no status either, so testing `status` below also covers the
        // use of *frameId.
        const auto status = frameId ? state.loads.Stopped(*frameId) : std::nullopt;
        LoadHandler* handler = client ? client->GetLoadHandler() : nullptr;
        // The main frame's id is its target's.
        if (status && handler) handler->OnLoadEnd(*browser, Frame{*frameId, *frameId == state.targetId}, *status);
    } else if (message.method == "Inspector.targetCrashed") {
        Crashed(browser);
    } else if (message.method == "Page.windowOpen") {
        const auto url = ParseWindowOpenUrl(message.params);
        LifeSpanHandler* handler = client ? client->GetLifeSpanHandler() : nullptr;
        if (url && handler) handler->OnBeforePopup(*browser, *url);
    } else if (message.method == "Runtime.consoleAPICalled") {
        const auto console = ParseConsoleMessage(message.params);
        DisplayHandler* handler = client ? client->GetDisplayHandler() : nullptr;
        if (console && handler) handler->OnConsoleMessage(*browser, console->level, console->text, console->source, console->line);
    }
}

// Posts the next tick before asking for a frame, and does so while the page is hidden too, so
// hiding does not break the loop. It stops at the first tick that finds the state closed or the
// core gone. The posted task holds the browser, which therefore stays in memory until that last
// tick.
void FrameworkCore::Tick(const std::shared_ptr<Browser>& browser) {
    BrowserState& state = browser->State();
    if (state.closed) return;
    const FrameClock::Ask ask = state.clock.Tick(state.hidden, sys::MonotonicNs());
    std::weak_ptr<FrameworkCore> weak = weak_from_this();
    ui.PostAt(ask.nextTickNs, [weak, browser] {
        if (auto core = weak.lock()) core->Tick(browser);
    });
    if (ask.frame) BeginFrame(browser, ask.picture);
}

void FrameworkCore::BeginFrame(const std::shared_ptr<Browser>& browser, bool picture) {
    BrowserState& state = browser->State();
    // The protocol counts in milliseconds: 33,333,333 ns goes out as 33.333333.
    Json params = {{"interval", double(state.clock.intervalNs()) / 1e6}};
    if (picture) params["screenshot"] = {{"format", "jpeg"}, {"quality", kJpegQuality}};
    std::weak_ptr<FrameworkCore> weak = weak_from_this();
    // The reply is carried over to the UI thread, because FrameAnswered changes browser state that
    // has no lock.
    SendToPage(state, "HeadlessExperimental.beginFrame", params, [weak, browser](DevToolsReply&& reply) {
        if (auto core = weak.lock())
            core->ui.Post([weak, browser, reply = std::move(reply)] {
                if (auto alive = weak.lock()) alive->FrameAnswered(browser, reply);
            });
    });
}

// The clock hears of every answer first, even for a closed browser: refused, drawn without a
// picture, or drawn with one. Then an owed frame is sent, and only after that is a changed picture
// painted.
void FrameworkCore::FrameAnswered(const std::shared_ptr<Browser>& browser, const DevToolsReply& reply) {
    BrowserState& state = browser->State();
    auto frame = reply.ok ? ParseBeginFrameResult(reply.result) : std::nullopt;
    bool owed = false;
    bool changed = false;
    if (!frame) {
        // A frame refused (the page is between documents): the next tick asks again.
        owed = state.clock.Failed();
    } else if (!frame->picture) {
        // There is nothing to paint here; the clock notes the damage and uses it to decide whether
        // a coming frame brings a picture.
        owed = state.clock.Answered(frame->hasDamage, false);
    } else {
        // Even a picture equal to the last one is a sign of life. Clearing `stuck` lets a later
        // silence be reported anew.
        state.lastSignNs = sys::MonotonicNs();
        state.stuck = false;
        // A frame that is asked for its picture counts as changed whatever the page did; only
        // the picture itself tells a page that stands still.
        changed = *frame->picture != state.lastPicture;
        owed = state.clock.Answered(changed, true);
    }
    // The next frame is drawn while this picture is decoded.
    if (owed && !state.closed) {
        const FrameClock::Ask ask = state.clock.AskOwed(state.hidden);
        if (ask.frame) BeginFrame(browser, ask.picture);
    }
    // `changed` is set only where a picture was found, so past this line both `frame` and its
    // picture hold a value.
    if (!changed || state.closed) return;
    state.lastPicture = std::move(*frame->picture);
    // Paint gets only a view of lastPicture, so the string must not be replaced before it returns.
    Paint(browser, state.lastPicture);
}

// `decoder` and `pixels` belong to the core and serve all its browsers: the next picture
// overwrites the buffer, so a handler must copy what it wants to keep beyond OnPaint.
void FrameworkCore::Paint(const std::shared_ptr<Browser>& browser, std::string_view picture) {
    BrowserState& state = browser->State();
    RenderHandler* render = state.client ? state.client->GetRenderHandler() : nullptr;
    // An undecodable picture is dropped.
    if (render && decoder.Decode(picture, state.width, state.height, pixels))
        render->OnPaint(*browser, pixels.data(), state.width, state.height);
}

// Reached from the session's end, from the answer to the close command and from CloseAll, so it
// may run more than once for a browser; only the first call passes the flag. The flag is set and
// the map entry gone before OnBeforeClose, so a handler that leads back here changes nothing.
void FrameworkCore::Closed(const std::shared_ptr<Browser>& browser) {
    BrowserState& state = browser->State();
    if (state.closed) return;
    state.closed = true;
    {
        std::lock_guard<std::mutex> guard(lock);
        browsers.erase(state.sessionId);
    }
    LifeSpanHandler* handler = state.client ? state.client->GetLifeSpanHandler() : nullptr;
    if (handler) handler->OnBeforeClose(*browser);
    // Its last call: letting go of the client breaks the loop of a client that keeps its browser.
    state.client.reset();
}

void FrameworkCore::CloseAll() {
    std::map<std::string, std::shared_ptr<Browser>> open;
    {
        std::lock_guard<std::mutex> guard(lock);
        // The loop needs a copy: Closed takes the same mutex, which would deadlock if still held,
        // and erases from the map being walked.
        open = browsers;
    }
    for (const auto& [session, browser] : open) Closed(browser);
}

}  // namespace platform::web

namespace platform::web {

// Measures how long each page has been quiet. After 2 s a probe goes out; an answer moves
// lastSignNs forward and the count starts over, so a page that merely stands still is not
// reported. Without an answer `probing` stays set, no second probe is sent, and the first run at
// 10 s or more calls OnRenderProcessUnresponsive, once, because `stuck` then holds it back until a
// picture or an answer clears it.
void FrameworkCore::Watch() {
    const int64_t now = sys::MonotonicNs();
    std::map<std::string, std::shared_ptr<Browser>> open;
    {
        std::lock_guard<std::mutex> guard(lock);
        // Returning before the next run is posted ends the loop for good.
        if (ended || shuttingDown) return;
        // Copied so that the handlers below run without the lock, which they may need when they
        // call back into the core.
        open = browsers;
    }
    for (const auto& [session, browser] : open) {
        BrowserState& state = browser->State();
        // Only a page that is drawn can be expected to give pictures; a hidden one starts its
        // count again when shown.
        if (state.closed || !state.rendered || state.hidden) {
            state.lastSignNs = now;
            continue;
        }
        const int64_t quietNs = now - state.lastSignNs;
        // A page already reported falls through to the second test, so it can be probed again and
        // found to be answering.
        if (quietNs >= kUnresponsiveNs && !state.stuck) {
            state.stuck = true;
            RequestHandler* handler = state.client ? state.client->GetRequestHandler() : nullptr;
            if (handler) handler->OnRenderProcessUnresponsive(*browser);
        } else if (quietNs >= kProbeAfterNs && !state.probing) {
            Probe(browser);
        }
    }
    std::weak_ptr<FrameworkCore> weak = weak_from_this();
    // Counted from the start of this run, so time spent in handlers does not stretch the step.
    ui.PostAt(now + kWatchIntervalNs, [weak] {
        if (auto core = weak.lock()) core->Watch();
    });
}

void FrameworkCore::Probe(const std::shared_ptr<Browser>& browser) {
    // Cleared only once the reply has come back, which keeps a single probe out for each browser.
    browser->State().probing = true;
    std::weak_ptr<FrameworkCore> weak = weak_from_this();
    // A renderer busy in a script that never returns never evaluates this.
    SendToPage(browser->State(), "Runtime.evaluate", {{"expression", "0"}}, [weak, browser](DevToolsReply&& reply) {
        const bool answered = reply.ok;
        // The core is needed only for posting; the task itself touches nothing but the browser it
        // holds.
        if (auto core = weak.lock())
            core->ui.Post([browser, answered] {
                BrowserState& state = browser->State();
                state.probing = false;
                // A failed command is no proof of a working renderer, so the quiet time runs on,
                // though the next probe may now be sent.
                if (!answered) return;
                state.lastSignNs = sys::MonotonicNs();
                state.stuck = false;
            });
    });
}

// Only tells the client. The browser stays open and registered and its ticks go on, so the client
// has to close it if it wants no more of it.
void FrameworkCore::Crashed(const std::shared_ptr<Browser>& browser) {
    BrowserState& state = browser->State();
    if (state.closed) return;
    RequestHandler* handler = state.client ? state.client->GetRequestHandler() : nullptr;
    if (handler) handler->OnRenderProcessTerminated(*browser, "crashed");
}

}  // namespace platform::web
