/*
 * Keeps the process-wide table of encoder configurations and routes raw input to them. Opening an
 * output finds a configuration it can share or creates one in a free slot, then starts its
 * encoders. Pushed frames and audio blocks become one reference-counted record that is queued to
 * the configurations in the table. The table, format and ready flag share one lock that is not
 * recursive, so functions that take it must not be called while it is held; the counters, clock,
 * hooks and callback have locks of their own.
 */
#include "broadcast/engine/engine.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "base/text.h"
#include "broadcast/engine/encoder_holder.h"
#include "broadcast/engine/engine_logger.h"
#include "broadcast/engine/engine_state.h"
#include "broadcast/engine/engine_threads.h"
#include "broadcast/engine/mux_thread.h"
#include "broadcast/engine/server.h"
#include "broadcast/engine/settings_match.h"
#include "broadcast/restream/restream_mode.h"
#include "platform/sys/clock.h"
#include "platform/sys/process_wide.h"

namespace bcast {
namespace {

struct Engine {
    std::mutex lock;  // the table, the format and the ready flag
    bool ready = false;
    std::vector<std::shared_ptr<server>> slots;
    size_t serversInUse = 0;
    StreamFormat format;

    // Atomic because it is set and read without the table lock.
    std::atomic<bool> restreamMode{false};

    // Separate from the table lock, so the push functions can see that nobody is writing without
    // waiting for work on the table.
    std::mutex activeLock;
    int activeOutputs = 0;

    std::mutex idLock;
    int32_t idCounter = 0;

    std::mutex clockLock;
    bool clockStarted = false;
    uint32_t clockStart = 0;

    std::mutex hooksLock;
    MuxThreadStarter muxStarter = &StartMuxThread;
    RestreamHooks restream = RestreamModeHooks();

    std::mutex callbackLock;
    EngineStatusCallback callback = nullptr;
    void* callbackContext = nullptr;
};

Engine& E() {
    // Encoder and mux threads may outlive a bounded join while the process exits and still use it.
    static platform::sys::NeverDestroyed<Engine> engine;
    return *engine;
}

// Copies the callback and its context together under the lock, then calls with the lock released.
// The callback may therefore replace itself through EngineSetStatusCallback without blocking on
// this mutex.
void ForwardStatus(int kind, int32_t id, int32_t code, const char* text, void*) {
    EngineStatusCallback callback;
    void* context;
    {
        std::lock_guard<std::mutex> guard(E().callbackLock);
        callback = E().callback;
        context = E().callbackContext;
    }
    if (!callback) return;
    StreamStatusEvent event;
    event.outputId = id;
    event.code = code;
    event.text = text;
    callback(kind, event, context);
}

// With the engine lock held: a new configuration in the first empty slot.
int EngineCreateServer(const StreamSettings& settings) {
    Engine& e = E();
    if (!e.ready) return -2;
    for (size_t slot = 0; slot < e.slots.size(); ++slot) {
        // The lowest empty slot wins: with slots 0 and 2 taken, the new configuration goes to 1.
        // When none is empty the result is -1.
        if (e.slots[slot]) continue;
        e.slots[slot] = std::make_shared<server>(e.format, settings);
        ++e.serversInUse;
        return static_cast<int>(slot);
    }
    return -1;
}

// Call this without the engine lock: EngineReady takes it, and so does EngineSetReady, through
// which a bootstrap stores its result. The hooks are copied first, so their lock is not held while
// the bootstrap runs.
bool RunRestreamBootstrap() {
    if (!E().restreamMode) return EngineReady();
    const RestreamHooks hooks = CurrentRestreamHooks();
    return hooks.bootstrap ? hooks.bootstrap() : EngineReady();
}

// With the engine lock held: hands one shared block to every configuration that has outputs.
void EngineQueueToServers(char kind, const std::shared_ptr<endata_t>& block) {
    Engine& e = E();
    for (const auto& configuration : e.slots) {
        if (e.serversInUse == 0) break;
        if (configuration) configuration->QueueInput(kind, block);
    }
}

}  // namespace

// While the count is zero, the push functions return 100 before they copy or queue anything.
void ChangeActiveOutputs(int delta) {
    std::lock_guard<std::mutex> guard(E().activeLock);
    E().activeOutputs += delta;
}

// Increments before returning, so the first id is 1 and no id is taken twice by concurrent
// callers.
int32_t TakeNextOutputId() {
    std::lock_guard<std::mutex> guard(E().idLock);
    return ++E().idCounter;
}

MuxThreadStarter CurrentMuxThreadStarter() {
    std::lock_guard<std::mutex> guard(E().hooksLock);
    return E().muxStarter;
}

RestreamHooks CurrentRestreamHooks() {
    std::lock_guard<std::mutex> guard(E().hooksLock);
    return E().restream;
}

void SetMuxThreadStarter(MuxThreadStarter starter) {
    std::lock_guard<std::mutex> guard(E().hooksLock);
    E().muxStarter = std::move(starter);
}

void SetRestreamHooks(RestreamHooks hooks) {
    std::lock_guard<std::mutex> guard(E().hooksLock);
    E().restream = std::move(hooks);
}

void EngineSetStatusCallback(EngineStatusCallback callback, void* context) {
    {
        // The callback is stored before the sink is installed, so the first forwarded event
        // already finds it.
        std::lock_guard<std::mutex> guard(E().callbackLock);
        E().callback = callback;
        E().callbackContext = context;
    }
    SetEngineStatusSink(&ForwardStatus, nullptr);
}

int EngineInit() {
    try {
        Engine& e = E();
        std::lock_guard<std::mutex> guard(e.lock);
        // A repeated call leaves the existing slots and their configurations alone.
        if (e.ready) return 0;
        InitCodecLibrary();
        e.slots.assign(kServerSlots, nullptr);
        e.serversInUse = 0;
        // Set last: if the table cannot be allocated, the engine stays not ready and the call
        // returns -1.
        e.ready = true;
        return 0;
    } catch (const std::exception&) {
        return -1;
    }
}

void EngineSetFormat(const StreamFormat& format) {
    EngineInit();
    // A configuration receives the format when it is created, so those built with the old one are
    // stopped before the new one is stored. Both calls above the guard take the same lock and must
    // stay outside it.
    EngineStopAll();
    std::lock_guard<std::mutex> guard(E().lock);
    E().format = format;
}

void EngineSetRestreamMode(bool on) { E().restreamMode = on; }
bool EngineRestreamMode() { return E().restreamMode; }

bool EngineReady() {
    std::lock_guard<std::mutex> guard(E().lock);
    return E().ready;
}

void EngineSetReady(bool ready) {
    std::lock_guard<std::mutex> guard(E().lock);
    E().ready = ready;
}

int ClassifyOutputUrl(const char* url) {
    if (!url) return 0;
    const std::string_view text(url);
    auto startsWith = [&](std::string_view prefix) {
        return text.size() >= prefix.size() &&
               text::EqualsIgnoreCase(text.substr(0, prefix.size()), prefix);
    };
    if (startsWith("rtmp")) return 1;
    if (startsWith("ws://") || startsWith("wss://")) return 2;
    return 0;
}

int32_t EngineOpenOutput(const StreamSettings& settings) {
    const std::string url = settings.url.value_or("");
    const int urlClass = ClassifyOutputUrl(url.c_str());
    // Must come before the guard below, because the bootstrap path takes the engine lock itself.
    // The ready flag is then checked again under the lock.
    if (urlClass != 0 && !RunRestreamBootstrap()) return -1;

    Engine& e = E();
    std::lock_guard<std::mutex> guard(e.lock);
    if (!e.ready) return -1;
    const bool restream = e.restreamMode;

    std::shared_ptr<server> target;
    // In restream mode, network outputs join the first restream configuration whatever encoder
    // settings they ask for. Other outputs join a configuration only when the encoder settings
    // match, and never a restream one.
    if (restream && urlClass != 0) {
        if (e.serversInUse > 0)
            for (const auto& configuration : e.slots)
                if (configuration && configuration->IsRestream()) {
                    target = configuration;
                    break;
                }
    } else {
        for (const auto& configuration : e.slots)
            if (configuration && !configuration->IsRestream() &&
                SettingsShareEncoders(settings, configuration->Settings())) {
                target = configuration;
                break;
            }
    }
    if (!target) {
        const int slot = EngineCreateServer(settings);
        if (slot < 0) return slot;
        target = e.slots[static_cast<size_t>(slot)];
        // Only a WebSocket output turns a new configuration into the restream one. An RTMP output
        // that finds none gets an ordinary configuration.
        if (restream && urlClass == 2) target->SetRestream();
    }

    auto output = target->ServerAddOutput(url, settings.formatName.value_or(""));
    if (!output) return -1;
    const int32_t id = output->Id();
    // Called after the output is in place, for a reused configuration as well as for a new one.
    target->ServerStartEncoders();
    return id;
}

void EngineRemoveOutput(int32_t id) {
    std::lock_guard<std::mutex> guard(E().lock);
    // Ids are unique across the table, so the search ends at the first configuration that knows
    // this one.
    for (const auto& configuration : E().slots)
        if (configuration && configuration->ServerRemoveOutput(id)) return;
    EngineTrace("Error del Output");
}

bool EngineSetOutputWriting(int32_t id, bool on) {
    std::lock_guard<std::mutex> guard(E().lock);
    for (const auto& configuration : E().slots)
        if (configuration && configuration->ServerSetOutputWriting(id, on)) return true;
    return false;
}

int EnginePushVideo(const uint8_t* pixels, size_t byteCount, int64_t stampMs) {
    EngineTrace("(V) Got %d bytes", static_cast<int>(byteCount));
    if (EngineGetActiveOutputs() == 0) return 100;
    // A negative stamp means "now" on the engine's clock.
    if (stampMs < 0) stampMs = EngineClockMs();
    // Allocated with malloc because the shared record releases it with free. The extra byte keeps
    // the request above zero: malloc(0) may return null, which would look like a failed copy here.
    auto* copy = static_cast<uint8_t*>(std::malloc(byteCount + 1));
    if (!copy) return 0;
    if (pixels && byteCount) std::memcpy(copy, pixels, byteCount);
    return EngineQueueData('v', copy, byteCount, stampMs);
}

int EnginePushSharedVideo(std::shared_ptr<const std::vector<uint8_t>> frame, int64_t stampMs) {
    EngineTrace("(V) Got %d bytes", static_cast<int>(frame->size()));
    if (EngineGetActiveOutputs() == 0) return 100;
    if (stampMs < 0) stampMs = EngineClockMs();
    // This record only borrows the frame: its reference keeps the bytes alive until the last
    // encoder lets go. The frame pointer must not be null.
    auto shared = std::make_shared<endata_t>(std::move(frame), stampMs);
    std::lock_guard<std::mutex> guard(E().lock);
    EngineQueueToServers('v', shared);
    return -1;
}

int EngineQueueData(char kind, uint8_t* block, size_t byteCount, int64_t stampMs) {
    // The block belongs to the shared record from here on, even when no configuration takes it.
    auto shared = std::make_shared<endata_t>(block, byteCount, stampMs);
    std::lock_guard<std::mutex> guard(E().lock);
    EngineQueueToServers(kind, shared);
    return -1;
}

size_t EngineWaitingPictures() {
    std::lock_guard<std::mutex> guard(E().lock);
    // The longest queue counts, not the sum: queues of 3 and 7 pictures give 7, and an empty table
    // gives 0.
    size_t most = 0;
    for (const auto& configuration : E().slots)
        if (configuration) most = std::max(most, configuration->Input('v').Size());
    return most;
}

int EngineGetActiveOutputs() {
    std::lock_guard<std::mutex> guard(E().activeLock);
    return E().activeOutputs;
}

bool EngineGetOutputStats(int32_t id, StreamStats& stats) {
    std::lock_guard<std::mutex> guard(E().lock);
    for (const auto& configuration : E().slots) {
        if (!configuration) continue;
        auto output = configuration->ServerFindOutput(id);
        if (!output) continue;
        stats = output->StatsSnapshot();
        auto& counters = output->Counters();
        // Ticks are 32-bit milliseconds: differences are taken in 32 bits.
        const uint32_t now = platform::sys::GetTickCount();
        const uint64_t previous = counters[kCounterLastRequestTick];
        // Unsigned subtraction survives the tick counter's wrap: from 0xFFFFFF00 to 0x00000100 it
        // gives 0x200, or 512 ms.
        const uint32_t sinceRequest = now - static_cast<uint32_t>(previous);
        // There is no usable interval when no earlier tick is stored, when no time has passed (a
        // division by zero below), or when the stored tick lies ahead of now. The result is then
        // false, although the snapshot is already in stats, and the interval bytes stay counted
        // for a later call.
        if (previous == 0 || sinceRequest == 0 || sinceRequest > 0x7fffffffu) continue;
        const uint32_t sinceHeader = now - static_cast<uint32_t>(counters[kCounterHeaderTick].load());
        const double total = static_cast<double>(stats.videoBytes + stats.audioBytes);
        // Each exchange reads and clears in one step, so bytes added by another thread meanwhile
        // count towards the next interval instead of being lost.
        const double interval =
            static_cast<double>(counters[kCounterIntervalAudioBytes].exchange(0) +
                                counters[kCounterIntervalVideoBytes].exchange(0));
        stats.averageBitRate =
            sinceHeader ? static_cast<uint64_t>(total * 8000.0 / sinceHeader) : 0;
        // Bytes times 8 bits times 1000 ms gives bits per second: 250000 bytes in 1000 ms are
        // 2000000.
        stats.intervalBitRate = static_cast<uint64_t>(interval * 8000.0 / sinceRequest);
        counters[kCounterLastRequestTick] = now;
        stats.audioQueued = output->QueueSize('a');
        stats.videoQueued = output->QueueSize('v');
        return true;
    }
    return false;
}

int EngineCountOutputs() {
    std::lock_guard<std::mutex> guard(E().lock);
    size_t count = 0;
    for (const auto& configuration : E().slots)
        if (configuration) count += configuration->OutputCount();
    return static_cast<int>(count);
}

void EngineStopAll() {
    std::lock_guard<std::mutex> guard(E().lock);
    if (!E().ready) return;
    for (auto& configuration : E().slots) {
        if (!configuration) continue;
        // Stopped before the slot lets go, because encoder threads hold their own reference and
        // the object can outlive its slot. The ready flag stays set, so outputs can be opened
        // again at once.
        configuration->Stop();
        configuration.reset();
    }
    E().serversInUse = 0;
}

bool EngineJoinThreads(uint32_t boundMs) {
    // Stopping comes first, since it is what lets the threads finish. It also releases the engine
    // lock before the wait begins.
    EngineStopAll();
    return StopEngineThreads(boundMs);
}

int64_t EngineClockMs() {
    std::lock_guard<std::mutex> guard(E().clockLock);
    const uint32_t now = platform::sys::GetTickCount();
    if (!E().clockStarted) {
        E().clockStarted = true;
        E().clockStart = now;
    }
    // The first call starts the clock and returns 0. The difference stays in 32 bits, so it is
    // right across a tick wrap and starts again from 0 after about 49.7 days.
    return static_cast<uint32_t>(now - E().clockStart);
}

int32_t EngineNextOutputId() {
    std::lock_guard<std::mutex> guard(E().idLock);
    // Only looks ahead without reserving the id, so another thread may take it first.
    return E().idCounter + 1;
}

}  // namespace bcast
