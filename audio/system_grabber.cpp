/*
 * Records what the default output plays on a worker thread, converts it to the mixer's format and
 * pushes it under the source's track. The thread works only on a state object it shares with the
 * grabber, and start fills in the track id there before launching it. Its loop reads, converts,
 * pushes and sleeps, and opens a new stream when a read fails. The track is removed from the mixer
 * once the loop ends or when the first open fails.
 */
#include "audio/system_grabber.h"

#include <system_error>
#include <vector>

#include "audio/capture_context.h"
#include "audio/sample_converter.h"
#include "base/kv_except.h"
#include "base/logfile.h"
#include "base/stop_thread.h"
#include "platform/audio/audio_backend.h"
#include "platform/audio/audio_thread_priority.h"

namespace acapture {

CSystemGrabber::CSystemGrabber(ICaptureContext* context) {
    if (!context || !context->getMixer())
        throw CKVExcept("Audio System Error: Mixer Is Nullptr! SystemGrabber is not created!");
    state_->mixer = context->getMixer();
}

CSystemGrabber::~CSystemGrabber() { stop(); }

void CSystemGrabber::setVolume(int32_t percent) {
    // Needs no null check, because the constructor throws without a mixer.
    state_->mixer->setVolume(trackId_, static_cast<float>(percent) * 0.01f);
    volume_ = percent;
}

void CSystemGrabber::start() {
    if (isRunning()) return;
    // A thread that ended on its own is gone; this only lets go of it.
    StopThread(thread_, kStopTimeoutMs);
    state_->paused = false;
    // The thread pushes to and finally removes this copy, so a track id set while it runs applies
    // from the next start.
    state_->track = trackId_;
    // The lambda keeps its own reference, so the state lives until the thread is done with it,
    // even if the grabber goes first.
    std::shared_ptr<State> state = state_;
    try {
        thread_.Start("System audio", [state](const platform::sys::StopToken& stop) {
            capture(stop, *state);
            state->mixer->removeTrack(state->track);
        });
    } catch (const std::system_error&) {
        throw CKVExcept("Audio system error: Create Thread Error");
    }
}

void CSystemGrabber::stop() {
    if (isRunning()) state_->paused = false;
    StopThread(thread_, kStopTimeoutMs);
}

std::unique_ptr<platform::audio::IDeviceCapture> CSystemGrabber::open(State& state, CSampleConverter& converter) {
    std::unique_ptr<platform::audio::IDeviceCapture> stream = platform::audio::Backend()->OpenDeviceCapture(
        platform::audio::kDefaultMonitor, kReadPeriodMs, kBacklogMs);
    if (!stream) return nullptr;
    const platform::audio::DeviceFormat format = stream->Format();
    state.channels = format.channels;
    state.rate = format.rate;
    state.bits = 16;  // what reaches the mixer
    // Set up again with each stream, since a replacement output may have another rate or channel
    // count.
    if (!converter.setupFloat(format.channels, format.rate)) return nullptr;
    return stream;
}

void CSystemGrabber::capture(const platform::sys::StopToken& stop, State& state) {
    CSampleConverter converter;
    std::unique_ptr<platform::audio::IDeviceCapture> stream = open(state, converter);
    if (!stream) return;
    platform::audio::RaiseAudioThreadPriority();  // capture works without it, only less steadily

    const AudioLevelInfo info{2, nullptr, nullptr, 0.0f};
    std::vector<uint8_t> pending;
    while (!stop.StopRequested()) {
        // While paused the stream is not read: it keeps what plays, and that is pushed after resume.
        if (state.paused) {
            stop.SleepFor(kPausedStepMs);
            continue;
        }
        if (!stream->Read(pending)) {
            // The output went away or was replaced, perhaps at another rate: follow the default.
            pending.clear();
            // The old stream is released before the first attempt at a new one; leftover bytes
            // went too, as part of an old frame would shift the new stream's samples.
            stream.reset();
            while (!stop.StopRequested() && !(stream = open(state, converter))) stop.SleepFor(kReopenStepMs);
            // Still no stream means that stop was requested, and the outer loop then ends.
            if (stream)
                g_logfile.PrintA("System audio: capturing the default output again, %d Hz", state.rate.load());
            continue;
        }
        // Frames arrive as 32-bit floats, whatever state.bits says. In stereo a frame is 8 bytes,
        // so 1004 pending bytes give 125 frames and 4 bytes stay in pending.
        const size_t frameBytes = static_cast<size_t>(state.channels) * sizeof(float);
        const size_t frames = pending.size() / frameBytes;
        if (frames > 0) {
            const uint8_t* data = pending.data();
            const int c = converter.convert(&data, static_cast<int>(frames));
            if (c >= 0)
                state.mixer->pushSamples(state.track, converter.output(),
                                         static_cast<size_t>(c) * CSampleConverter::kOutBytesPerSample, &info, false);
            // Runs after a failed conversion too, so a bad packet is skipped rather than tried
            // again.
            pending.erase(pending.begin(), pending.begin() + static_cast<ptrdiff_t>(frames * frameBytes));
        }
        stop.SleepFor(kReadPeriodMs);
    }
}

}  // namespace acapture
