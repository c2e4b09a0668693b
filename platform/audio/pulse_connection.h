#pragma once
// One connection to the sound server with its own threaded main loop. Every stream of the
// backend owns one, so streams start and end independently of each other.
#include <pulse/pulseaudio.h>

namespace platform::audio {

class PulseConnection {
public:
    PulseConnection() = default;
    ~PulseConnection();  // stops the loop thread: no callback of this connection runs afterwards
    PulseConnection(const PulseConnection&) = delete;
    PulseConnection& operator=(const PulseConnection&) = delete;

    // Connects to the server named by the environment (PULSE_SERVER) or the user's default;
    // never starts a server. False when no server answers.
    bool Connect(const char* clientName);

    pa_threaded_mainloop* Loop() const { return loop_; }
    pa_context* Context() const { return context_; }
    pa_mainloop_api* Api() const { return pa_threaded_mainloop_get_api(loop_); }

    // Waits (with the loop locked) until the operation ends, then releases it.
    void Await(pa_operation* operation);
    // Waits (with the loop locked) until the stream is ready; false when it failed.
    bool AwaitReady(pa_stream* stream);
    // Wakes a thread waiting in Await or AwaitReady; for the callbacks of streams and lists.
    void Signal() { pa_threaded_mainloop_signal(loop_, 0); }

    class Lock {
    public:
        explicit Lock(const PulseConnection& c) : loop_(c.loop_) { pa_threaded_mainloop_lock(loop_); }
        ~Lock() { pa_threaded_mainloop_unlock(loop_); }
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        pa_threaded_mainloop* loop_;
    };

private:
    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
};

// The one sample format of the system.
pa_sample_spec PcmSpec();

}  // namespace platform::audio
