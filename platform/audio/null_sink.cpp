/*
 * Makes a silent output on the sound server by loading a module, and tells its owner when streams
 * start and stop playing on it. Load connects, loads the module, finds the sink it made and
 * subscribes to stream events; each such event starts a fresh count, whose result goes through
 * Tell. Unload silences the reports, then waits a bounded time for the module to go. The server's
 * callbacks hold plain pointers to the shared state, so it must outlive every request still
 * running. RemoveStaleNullSinks clears away leftover sinks through a connection of its own.
 */
#include "platform/audio/null_sink.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/audio/pulse_connection.h"

namespace platform::audio {

// Two locks are in play: the connection's loop lock for the sink's own state, and the lock below
// for the unload answer, which Unload awaits without holding the loop lock.
struct NullSinkState {
    PulseConnection connection;
    NullSink::PlayingCallback onPlaying;
    uint32_t module = PA_INVALID_INDEX;
    uint32_t sink = PA_INVALID_INDEX;
    // Under the loop lock.
    bool playing = false;
    // Once set, Tell reports nothing more and stream events start no new count.
    bool unloading = false;

    std::mutex lock;  // guards what follows
    std::condition_variable answered;
    bool unloaded = false;
};

namespace {

constexpr const char* kModule = "module-null-sink";

// Passes on changes only. Counts of 1, 2 and 0 streams in turn give one true, nothing, then one
// false.
void Tell(NullSinkState& state, bool playing) {
    if (state.unloading || state.playing == playing) return;
    state.playing = playing;
    if (state.onPlaying) state.onPlaying(playing);
}

// One count of the streams playing on the sink, made after every change of the server's
// streams; the counts end in the order asked, so the last one holds.
struct StreamCount {
    NullSinkState* state;
    int streams = 0;
};

// Called once for each stream and a last time with eol set and no info; that last call reports the
// total and frees the count.
void OnStream(pa_context*, const pa_sink_input_info* info, int eol, void* user) {
    auto* count = static_cast<StreamCount*>(user);
    if (info && info->sink == count->state->sink) ++count->streams;
    if (!eol) return;
    // A failed list (eol < 0) counts nothing that it did not see.
    Tell(*count->state, count->streams > 0);
    delete count;
}

// Recounts instead of adding or subtracting one, because an event carries only a stream's index,
// not the sink it plays on or has left.
void OnServerEvent(pa_context* context, pa_subscription_event_type_t type, uint32_t, void* user) {
    auto* state = static_cast<NullSinkState*>(user);
    if ((type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) != PA_SUBSCRIPTION_EVENT_SINK_INPUT || state->unloading) return;
    auto* count = new StreamCount{state};
    pa_operation* operation = pa_context_get_sink_input_info_list(context, OnStream, count);
    if (!operation) {
        delete count;
        return;
    }
    pa_operation_unref(operation);
}

void OnContextState(pa_context* context, void* user) {
    auto* state = static_cast<NullSinkState*>(user);
    // The server went away: nothing plays on the sink for us any more.
    if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context))) Tell(*state, false);
    state->connection.Signal();
}

// A refused load arrives here as PA_INVALID_INDEX, which Load checks for.
void OnModuleLoaded(pa_context*, uint32_t index, void* user) {
    auto* state = static_cast<NullSinkState*>(user);
    state->module = index;
    state->connection.Signal();
}

struct SinkSearch {
    NullSinkState* state;
    std::string name;  // of the sink the module made
};

// The sink our module made: a name already taken makes the server give the sink another.
void OnSinkInfo(pa_context*, const pa_sink_info* info, int eol, void* user) {
    auto* search = static_cast<SinkSearch*>(user);
    // Signals only at the end of the list, so that Load goes on after every sink has been looked
    // at.
    if (eol || !info) {
        search->state->connection.Signal();
        return;
    }
    if (info->owner_module != search->state->module) return;
    search->state->sink = info->index;
    search->name = info->name ? info->name : "";
}

// The success flag is ignored: either answer ends the wait in Unload.
void OnUnloaded(pa_context*, int, void* user) {
    auto* state = static_cast<NullSinkState*>(user);
    std::lock_guard<std::mutex> guard(state->lock);
    state->unloaded = true;
    state->answered.notify_all();
}

void OnSuccess(pa_context*, int, void* user) { static_cast<PulseConnection*>(user)->Signal(); }

std::string ServerError(const PulseConnection& connection) {
    return pa_strerror(pa_context_errno(connection.Context()));
}

}  // namespace

std::unique_ptr<NullSink> NullSink::Load(const std::string& name, PlayingCallback onPlaying, std::string& error) {
    auto state = std::make_shared<NullSinkState>();
    state->onPlaying = std::move(onPlaying);
    PulseConnection& connection = state->connection;
    if (!connection.Connect("Kestrava page sink")) {
        error = "no sound server answers";
        return nullptr;
    }
    std::unique_ptr<NullSink> sink;
    {
        PulseConnection::Lock lock(connection);
        pa_context* context = connection.Context();
        pa_context_set_state_callback(context, OnContextState, state.get());
        // The name goes in unquoted and spaces separate the arguments, so it must contain none.
        const std::string arguments = "sink_name=" + name + " sink_properties=device.description=" + name;
        connection.Await(pa_context_load_module(context, kModule, arguments.c_str(), OnModuleLoaded, state.get()));
        if (state->module == PA_INVALID_INDEX) {
            error = "the sound server refused the sink " + name + ": " + ServerError(connection);
            return nullptr;
        }
        // From here on the object owns the module, so giving up below also unloads it.
        sink.reset(new NullSink(name, state));
        SinkSearch search{state.get(), {}};
        connection.Await(pa_context_get_sink_info_list(context, OnSinkInfo, &search));
        // Asked for "page" and given "page.2", the names differ: the sink is given up and the
        // error says that the name is taken.
        if (search.name == name) {
            // The callback is set before subscribing, so that the first event already finds it.
            pa_context_set_subscribe_callback(context, OnServerEvent, state.get());
            connection.Await(pa_context_subscribe(context, PA_SUBSCRIPTION_MASK_SINK_INPUT, OnSuccess, &connection));
            return sink;
        }
        error = state->sink == PA_INVALID_INDEX ? "the sound server lost the sink " + name
                                                : "a sink named " + name + " is already on the sound server";
    }
    return nullptr;  // the sink unloads its module as it ends, outside the loop's lock
}

NullSink::~NullSink() { Unload(); }

void NullSink::Unload(uint32_t boundMs) {
    if (!state_) return;
    // Moving the pointer out makes a second call, such as the destructor's after an explicit
    // Unload, return at once.
    const std::shared_ptr<NullSinkState> state = std::move(state_);
    pa_operation* operation = nullptr;
    {
        PulseConnection::Lock lock(state->connection);
        // Set before the request, so that streams leaving the vanishing sink are not reported as a
        // stop.
        state->unloading = true;
        pa_context* context = state->connection.Context();
        pa_context_set_subscribe_callback(context, nullptr, nullptr);
        if (PA_CONTEXT_IS_GOOD(pa_context_get_state(context)))
            operation = pa_context_unload_module(context, state->module, OnUnloaded, state.get());
    }
    // Without a good connection, or if the request could not be sent, there is no answer to wait
    // for.
    if (!operation) return;
    {
        std::unique_lock<std::mutex> guard(state->lock);
        // The loop lock is free during the wait, so OnUnloaded can run. The flag covers an answer
        // that came before the wait began.
        state->answered.wait_for(guard, std::chrono::milliseconds(boundMs), [&] { return state->unloaded; });
    }
    // Declared after the local state, so the loop is unlocked before the connection can be
    // destroyed.
    PulseConnection::Lock lock(state->connection);
    // No answer in time: the answer must then never reach the state that ends here.
    if (pa_operation_get_state(operation) == PA_OPERATION_RUNNING) pa_operation_cancel(operation);
    pa_operation_unref(operation);
}

namespace {

struct SinkModule {
    uint32_t index;
    std::string sinkName;
};

// Matches are only collected while the server lists its modules; unloading starts once the list is
// complete.
struct ModuleList {
    PulseConnection* connection;
    std::string prefix;
    std::vector<SinkModule> sinks;
};

// The value of "sink_name=" in a module's arguments; empty without one.
std::string SinkNameOf(const char* arguments) {
    if (!arguments) return {};
    const std::string text = arguments;
    const std::string key = "sink_name=";
    const size_t at = text.find(key);
    // The key counts only at the start or after a space, so it is not taken from the tail of a
    // longer key.
    if (at == std::string::npos || (at > 0 && text[at - 1] != ' ')) return {};
    const size_t from = at + key.size();
    // For "sink_name=page7 rate=1", from is 10 and the next space is at 15, giving "page7". With
    // no space after it, the length becomes huge and substr stops at the end of the text.
    return text.substr(from, text.find(' ', from) - from);
}

void OnModule(pa_context*, const pa_module_info* info, int eol, void* user) {
    auto* list = static_cast<ModuleList*>(user);
    if (eol || !info) {
        list->connection->Signal();
        return;
    }
    if (!info->name || std::string(info->name) != kModule) return;
    std::string sinkName = SinkNameOf(info->argument);
    // rfind from position 0 can match only at the start, which makes this a prefix test; an empty
    // prefix accepts every named sink.
    if (!sinkName.empty() && sinkName.rfind(list->prefix, 0) == 0) list->sinks.push_back({info->index, sinkName});
}

}  // namespace

// Returns how many unloads were asked for, and 0 when no server answers. isStale is called with
// the loop lock held.
int RemoveStaleNullSinks(const std::string& prefix, const std::function<bool(const std::string& sinkName)>& isStale) {
    PulseConnection connection;
    if (!connection.Connect("Kestrava stale sinks")) return 0;
    ModuleList list{&connection, prefix, {}};
    PulseConnection::Lock lock(connection);
    connection.Await(pa_context_get_module_info_list(connection.Context(), OnModule, &list));
    int removed = 0;
    for (const SinkModule& sink : list.sinks) {
        if (!isStale(sink.sinkName)) continue;
        connection.Await(pa_context_unload_module(connection.Context(), sink.index, OnSuccess, &connection));
        ++removed;
    }
    return removed;
}

}  // namespace platform::audio
