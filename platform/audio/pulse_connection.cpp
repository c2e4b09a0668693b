/*
 * Runs a PulseAudio context on a threaded main loop and turns its asynchronous replies into
 * blocking waits. The state callbacks only signal the loop; the waiting thread, holding the lock,
 * then looks at the state itself. The wait gives up the lock while it sleeps, which lets the loop
 * thread work.
 */
#include "platform/audio/pulse_connection.h"

#include "platform/audio/audio_backend.h"

namespace platform::audio {

namespace {

void OnContextState(pa_context*, void* user) {
    pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(user), 0);
}

void OnStreamState(pa_stream*, void* user) {
    pa_threaded_mainloop_signal(static_cast<pa_threaded_mainloop*>(user), 0);
}

}  // namespace

pa_sample_spec PcmSpec() {
    pa_sample_spec sampleFormat{};
    sampleFormat.format = PA_SAMPLE_S16LE;
    sampleFormat.rate = kSampleRate;
    sampleFormat.channels = kChannels;
    return sampleFormat;
}

bool PulseConnection::Connect(const char* clientName) {
    loop_ = pa_threaded_mainloop_new();
    if (!loop_) return false;
    context_ = pa_context_new(Api(), clientName);
    if (!context_) return false;
    pa_context_set_state_callback(context_, OnContextState, loop_);
    if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return false;
    if (pa_threaded_mainloop_start(loop_) < 0) return false;
    // The loop thread runs from here on, so the context may only be touched under the lock. A
    // state reached before the lock was taken is not missed, as it is read before the first wait.
    Lock lock(*this);
    for (;;) {
        pa_context_state_t state = pa_context_get_state(context_);
        if (state == PA_CONTEXT_READY) return true;
        if (!PA_CONTEXT_IS_GOOD(state)) return false;
        pa_threaded_mainloop_wait(loop_);
    }
}

PulseConnection::~PulseConnection() {
    if (!loop_) return;
    // Joins the loop thread, so the caller must not hold the lock; after it the context can be
    // released without one.
    pa_threaded_mainloop_stop(loop_);
    if (context_) {
        pa_context_set_state_callback(context_, nullptr, nullptr);
        pa_context_disconnect(context_);
        pa_context_unref(context_);
    }
    pa_threaded_mainloop_free(loop_);
}

// Checks again after each wake, since a signal may be meant for something else.
void PulseConnection::Await(pa_operation* operation) {
    if (!operation) return;
    while (pa_operation_get_state(operation) == PA_OPERATION_RUNNING) pa_threaded_mainloop_wait(loop_);
    pa_operation_unref(operation);
}

bool PulseConnection::AwaitReady(pa_stream* stream) {
    pa_stream_set_state_callback(stream, OnStreamState, loop_);
    for (;;) {
        pa_stream_state_t state = pa_stream_get_state(stream);
        if (state == PA_STREAM_READY) return true;
        if (!PA_STREAM_IS_GOOD(state)) return false;
        pa_threaded_mainloop_wait(loop_);
    }
}

}  // namespace platform::audio
