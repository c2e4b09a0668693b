#pragma once
// A sink of our own on the sound server that plays to no device (a null sink): a program told
// to play there (PULSE_SINK) is heard by nobody, and its sound is read back from the sink's
// monitor (Backend()->OpenCapture(MonitorName(), ...)). The sink says when the first stream
// starts playing on it and when the last one has gone. It stays on the server until Unload,
// also when our process dies without it: RemoveStaleNullSinks clears those later.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace platform::audio {

// The sinks brovix makes for its pages' sound are named with this first; their monitors are
// Kestrava's own, never offered as inputs.
inline constexpr char kPageSinkPrefix[] = "brovix_";

struct NullSinkState;

class NullSink {
public:
    // true: a stream plays on the sink now (the first one came); false: none is left (also when
    // the server went away meanwhile). On the sink's own thread; never after Unload.
    using PlayingCallback = std::function<void(bool playing)>;

    // Loads the sink named `name` (letters, digits, '_', '-', '.'); null with `error` set when
    // no server answers or the server refuses it.
    static std::unique_ptr<NullSink> Load(const std::string& name, PlayingCallback onPlaying, std::string& error);
    ~NullSink();  // Unload
    NullSink(const NullSink&) = delete;
    NullSink& operator=(const NullSink&) = delete;

    const std::string& Name() const { return name_; }
    std::string MonitorName() const { return name_ + ".monitor"; }
    // Takes the sink off the server, waiting at most `boundMs` for the server's answer (a
    // server that has gone or hangs leaves it to the next RemoveStaleNullSinks). Once only.
    void Unload(uint32_t boundMs = 1000);

private:
    NullSink(std::string name, std::shared_ptr<NullSinkState> state) : name_(std::move(name)), state_(std::move(state)) {}

    const std::string name_;
    std::shared_ptr<NullSinkState> state_;
};

// Unloads every null sink on the server whose name starts with `prefix` and that `isStale`
// calls stale (its owner has died); how many went. Nothing when no server answers.
int RemoveStaleNullSinks(const std::string& prefix, const std::function<bool(const std::string& sinkName)>& isStale);

}  // namespace platform::audio
