/*
 * Turns calls on a list of stream targets and one file recorder into calls on the encoding engine.
 * An operation looks up its target under targetsLock, copies what it needs, releases the lock and
 * only then calls the engine by output id. A target holds an id from its start until the engine's
 * closing event arrives in SetStreamState, which also stops the engine once no output is left.
 * Video frames are left in the shared core for the pacing thread, while audio blocks are copied
 * and queued in the caller's own thread.
 */
#include "broadcast/ff_streamer.h"

#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "base/kv_except.h"
#include "base/logfile.h"
#include "base/stop_thread.h"
#include "base/text.h"
#include "broadcast/engine/engine.h"
#include "broadcast/engine/engine_logger.h"
#include "broadcast/restream/restream_mode.h"
#include "broadcast/restream_state.h"
#include "broadcast/streamer_core.h"
#include "broadcast/url_mask.h"

namespace bcast {
namespace {

constexpr uint32_t kPacingStopMs = 1000;
constexpr int64_t kNsPerMs = 1000000;
// Outputs end on engine threads after EngineStopAll returns; the pause lets them close their files.
constexpr int64_t kEngineStopSettleNs = 500 * 1000000LL;
// The last streamer waits for the outputs instead: each writes what it has queued and closes
// within 2 s.
constexpr uint32_t kEngineJoinMs = 3000;
// Stamp of block k: trunc(k x 1024 / 44100 s) in ms.
constexpr double kAudioBlockMs = 23.219954648526077;

std::atomic<int> g_instances{0};

std::string UrlOf(const StreamSettings& settings) { return settings.url.value_or(""); }
// A stream's URL can carry its key, so the log gets this form of it.
std::string MaskedUrlOf(const StreamSettings& settings) { return MaskStreamUrl(UrlOf(settings)); }

// The caller holds targetsLock. Only the closed and restart-pending states drop the output id; a
// target set to kStreamError here keeps its id, so StartStream refuses it until one of those two
// states follows.
void SetTargetState(StreamTarget& target, int32_t state) {
    target.state = state;
    if (state == kStreamClosed || state == kStreamRestartPending) target.outputId = kNoEngineOutput;
}

// Ends every output and the restream session, then lets the outputs close.
void StopEngine(platform::sys::IClock& clock) {
    EngineStopAll();
    RestreamSessionOpen(nullptr);
    clock.SleepNs(kEngineStopSettleNs);
}

// The last streamer's end: no engine thread outlives it, so recordings are complete when it returns.
void ShutDownEngine() {
    EngineStopAll();
    RestreamSessionOpen(nullptr);
    EngineJoinThreads(kEngineJoinMs);
}

}  // namespace

StreamFormat DefaultStreamerFormat() { return StandardStreamFormat(1280, 720, 25.0); }

// Log and error events reach the program log only through a callback the application installs.
void StreamerStatusDefault(int32_t, const StreamStatusEvent&, void*) {}

// The order matters: the engine is initialised before a callback is installed in it, and the
// pacing thread, which feeds it, starts last.
CFFStreamer::CFFStreamer(const StreamerSetup& setup)
    : core_(std::make_shared<StreamerCore>(*setup.clock, setup.lastFrameStamp, setup.format)) {
    core_->recorder.flags = kTargetStarted | kTargetNoAutoRestart;
    // fetch_add returns the count before the addition, so 0 marks the first instance; the
    // destructor's fetch_sub likewise returns 1 for the last.
    if (g_instances.fetch_add(1) == 0) EngineInit();
    SetStatusCallback(&StreamerStatusDefault, this);
    // The thread's lambda captures this reference and not the streamer itself, so the core stays
    // alive even if the thread ends after the destructor.
    std::shared_ptr<StreamerCore> core = core_;
    pacing_.Start("Streamer pacing", [core](const platform::sys::StopToken& stop) { RunPacing(*core, stop); });
}

// Pacing stops before the outputs are removed, so that frames normally no longer arrive while they
// close.
CFFStreamer::~CFFStreamer() {
    StopThread(pacing_, kPacingStopMs);
    // Passing false keeps the targets in the list, so the index and the count stay valid through
    // the loop.
    for (int32_t i = 0; i < GetStreamCount(); ++i) StopStream(i, false);
    if (g_instances.fetch_sub(1) == 1) ShutDownEngine();
}

bool CFFStreamer::SetFormat(const StreamFormat& format, const StreamSettings* restreamSettings) {
    {
        // The pacing thread works with this format too, so it changes under the lock; the engine
        // is told after the lock is released.
        std::lock_guard<std::mutex> guard(core_->frameLock);
        core_->format = format;
    }
    // Clearing comes first, so settings from an earlier call do not stay in force when none are
    // passed now or restream mode is off.
    ClearRestreamSettings();
    if (EngineRestreamMode() && restreamSettings) SetRestreamSettings(*restreamSettings);
    EngineSetFormat(format);
    return true;
}

void CFFStreamer::SetStatusCallback(StreamStatusCallback callback, void* context) {
    EngineSetStatusCallback(callback, context);
}

void CFFStreamer::SetUserValue(int32_t) {}

// Leaves the frame with the core for the pacing thread and makes no engine call itself. The stamp
// becomes nanoseconds: 40 ms is kept as 40000000.
void CFFStreamer::SetVideoFrame(const uint8_t* pixels, size_t byteCount, int64_t stampMs) {
    core_->KeepFrame(pixels, byteCount, stampMs * kNsPerMs);
}

// The caller's stamp is ignored: time is counted in calls, each taken as one block of 1024 samples
// at 44100 Hz whatever its byte count. The first call gives 23 ms, the second 46 and the third 69
// (69.66 truncated). Multiplying the count afresh keeps rounding errors from adding up.
int CFFStreamer::PushAudio(const uint8_t* samples, size_t byteCount, int64_t) {
    const uint64_t blocks = ++core_->audioBlocks;
    const int64_t stampMs = static_cast<int64_t>(static_cast<double>(blocks) * kAudioBlockMs);
    core_->audioClockMs = stampMs;
    EngineTrace("(A) Got %d bytes", static_cast<int>(byteCount));
    // The clock has already moved on at this point: video is held against it, so it must advance
    // even when no output wants the samples.
    if (EngineGetActiveOutputs() == 0) return 0;
    // The engine frees the copy with free(); the spare byte keeps a zero-length block allocatable.
    auto* copy = static_cast<uint8_t*>(std::malloc(byteCount + 1));
    // Without memory the block is dropped, but it has been counted, so later blocks keep their
    // right stamps.
    if (!copy) return 0;
    if (samples && byteCount) std::memcpy(copy, samples, byteCount);
    return EngineQueueData('a', copy, byteCount, stampMs);
}

// Only records the target; StartStream opens it. The result is its position in the list, which
// moves down when an earlier target is removed.
int32_t CFFStreamer::AddStream(const StreamSettings& settings, uint32_t flags) {
    auto target = std::make_shared<StreamTarget>();
    target->settings = settings;
    // Automatic restart is the default: it is added unless the caller passes kTargetNoAutoRestart.
    target->flags = (flags & kTargetNoAutoRestart) ? flags : flags | kTargetAutoRestart;
    std::lock_guard<std::mutex> guard(core_->targetsLock);
    core_->targets.push_back(std::move(target));
    return static_cast<int32_t>(core_->targets.size() - 1);
}

// Opens an output for the target, and refuses when the target already holds one. The open runs
// without the lock, so the target is updated in two steps: a predicted id before it, the real id
// and state after it.
bool CFFStreamer::StartStream(int32_t index) {
    std::shared_ptr<StreamTarget> target;
    StreamSettings settings;
    {
        std::lock_guard<std::mutex> guard(core_->targetsLock);
        if (!core_->Target(index)) return false;
        // This reference keeps the target alive if StopStream removes it from the list while the
        // open is running.
        target = core_->targets[static_cast<size_t>(index)];
        if (target->outputId != kNoEngineOutput) return false;
        // The open works from this copy, as the target's own settings may be read only under the
        // lock.
        settings = target->settings;
    }
    const std::string masked = MaskedUrlOf(settings);
    try {
        g_logfile.PrintA("Starting stream %d: %s", index, masked.c_str());
        // The predicted id lets the status events raised during the open find this target.
        const int32_t predicted = EngineNextOutputId();
        {
            std::lock_guard<std::mutex> guard(core_->targetsLock);
            target->outputId = predicted;
        }
        const int32_t id = EngineOpenOutput(settings);
        g_logfile.PrintA("Stream %d has id=%d", index, id);
        std::lock_guard<std::mutex> guard(core_->targetsLock);
        target->outputId = id;
        // Set even when the open was refused, so that StartAllStreams tries this target again.
        target->flags |= kTargetStarted;
        // StopStream clears the automatic restart, so a new start has to bring it back.
        if (!(target->flags & kTargetNoAutoRestart)) target->flags |= kTargetAutoRestart;
        if (id >= 0) {
            target->state = kStreamConnecting;
            return true;
        }
        g_logfile.PrintA("Error starting stream %d: %s", index, masked.c_str());
        target->state = kStreamError;
        target->outputId = kNoEngineOutput;
        return false;
    } catch (...) {
        std::string why = "Unknown error occurred";
        try {
            // Rethrows the exception being handled so that its type can pick the message; an
            // unknown type keeps the default text and goes no further.
            throw;
        } catch (const CKVExcept& e) {
            why = e.Message();
        } catch (const std::exception& e) {
            why = e.what();
        } catch (...) {
        }
        g_logfile.PrintA("Error starting stream \"%s\": %s", masked.c_str(), why.c_str());
        // Like a refused open: an error without an output, so a restart can open it afresh.
        std::lock_guard<std::mutex> guard(core_->targetsLock);
        target->state = kStreamError;
        target->outputId = kNoEngineOutput;
        return false;
    }
}

// Asks the engine to end the output and returns without waiting for it to close. With remove the
// target leaves the list at once and later indices drop by one: after removing 1 from 0, 1, 2, the
// old 2 is found at 1. A target without an output also gives true.
bool CFFStreamer::StopStream(int32_t index, bool remove) {
    int32_t id;
    std::string masked;
    {
        std::lock_guard<std::mutex> guard(core_->targetsLock);
        StreamTarget* found = core_->Target(index);
        if (!found) return false;
        StreamTarget& target = *found;
        // Cleared before the engine is called, so the closing that follows does not count as a
        // reason to restart.
        target.flags &= ~kTargetAutoRestart;
        // The id and the masked URL are copied first, because erasing below may destroy the target
        // that the reference names.
        id = target.outputId;
        masked = MaskedUrlOf(target.settings);
        if (remove) {
            core_->targets.erase(core_->targets.begin() + index);
        } else {
            target.flags &= ~kTargetStarted;
            // Other states, such as an error, stay as they are.
            if (target.state == kStreamConnecting || target.state == kStreamLive) target.state = kStreamDisconnecting;
        }
    }
    if (id != kNoEngineOutput) {
        // The id stays until the engine's "closed" event sets state 5 or 7.
        g_logfile.PrintA("Stopping stream %d: %s", index, masked.c_str());
        EngineRemoveOutput(id);
    }
    return true;
}

// Turns off only the writing and leaves the output open, so ResumeStream can go on with the same
// id. A stream must be live to be paused. The state changes before the engine is asked, and the
// result is the engine's answer.
bool CFFStreamer::PauseStream(int32_t index) {
    int32_t id;
    {
        std::lock_guard<std::mutex> guard(core_->targetsLock);
        if (index == kRecorderIndex) {
            g_logfile.PrintA("Pausing file recorder");
            core_->recorder.state = kStreamPaused;
            id = core_->recorder.outputId;
        } else {
            StreamTarget* target = core_->Target(index);
            if (!target || target->state != kStreamLive) return false;
            g_logfile.PrintA("Pausing stream %d: %s", index, MaskedUrlOf(target->settings).c_str());
            target->state = kStreamPaused;
            id = target->outputId;
        }
    }
    return EngineSetOutputWriting(id, false);
}

// Accepts only a paused target and sets it straight to live: its output was never closed, so there
// is no connecting phase.
bool CFFStreamer::ResumeStream(int32_t index) {
    int32_t id;
    {
        std::lock_guard<std::mutex> guard(core_->targetsLock);
        if (index == kRecorderIndex) {
            if (core_->recorder.state != kStreamPaused) return false;
            g_logfile.PrintA("Resuming file recorder");
            core_->recorder.state = kStreamLive;
            id = core_->recorder.outputId;
        } else {
            StreamTarget* target = core_->Target(index);
            if (!target || target->state != kStreamPaused) return false;
            g_logfile.PrintA("Resuming stream %d: %s", index, MaskedUrlOf(target->settings).c_str());
            target->state = kStreamLive;
            id = target->outputId;
        }
    }
    return EngineSetOutputWriting(id, true);
}

// Starts the targets that carry kTargetStarted, from AddStream's flags or an earlier StartStream.
// Those that already hold an output are refused by StartStream and run on. The result is true even
// when a start fails; the target's state tells.
bool CFFStreamer::StartAllStreams() {
    core_->audioClockMs = 0;
    for (int32_t i = 0; i < GetStreamCount(); ++i)
        if (GetStreamFlags(i) & kTargetStarted) StartStream(i);
    return true;
}

// The targets stay listed but lose kTargetStarted, so StartAllStreams passes over them until
// StartStream has been called for each.
bool CFFStreamer::StopAllStreams() {
    for (int32_t i = 0; i < GetStreamCount(); ++i) StopStream(i, false);
    return true;
}

int32_t CFFStreamer::GetStreamCount() const {
    std::lock_guard<std::mutex> guard(core_->targetsLock);
    return static_cast<int32_t>(core_->targets.size());
}

// kNoEngineOutput stands both for an unknown index and for a target without an output; settings is
// filled only when the target exists.
int32_t CFFStreamer::GetStreamId(int32_t index, StreamSettings* settings) const {
    std::lock_guard<std::mutex> guard(core_->targetsLock);
    const StreamTarget* target = core_->TargetOrRecorder(index);
    if (!target) return kNoEngineOutput;
    if (settings) *settings = target->settings;
    return target->outputId;
}

bool CFFStreamer::GetStreamStats(int32_t index, StreamStats& stats) {
    int32_t id;
    {
        std::lock_guard<std::mutex> guard(core_->targetsLock);
        const StreamTarget* target = core_->TargetOrRecorder(index);
        if (!target) return false;
        // Only the id leaves the lock, so the output may close before the engine is asked; the
        // engine's answer is then the result.
        id = target->outputId;
    }
    return EngineGetOutputStats(id, stats);
}

// Records a state reported for a target or the recorder; a null text keeps the previous one. When
// the last output has closed it also stops the engine, which holds the caller for at least the
// settling pause.
void CFFStreamer::SetStreamState(int32_t index, int32_t state, const char* text) {
    bool lastOutputClosed;
    {
        std::lock_guard<std::mutex> guard(core_->targetsLock);
        StreamTarget* target = core_->TargetOrRecorder(index);
        if (!target) return;
        SetTargetState(*target, state);
        if (text) target->statusText = text;
        // Checked after the target's own id was dropped. If two streams run and one closes, the
        // other's id keeps the engine going; closing that one too stops it, unless a recording
        // runs. A pending restart does not count as closed.
        lastOutputClosed = state == kStreamClosed && !core_->Recording();
        for (const auto& other : core_->targets)
            if (other->outputId != kNoEngineOutput) lastOutputClosed = false;
    }
    if (!lastOutputClosed) return;
    // The streamer object stays; the application deletes it later.
    g_logfile.PrintA("Destroying streamer");
    StopEngine(core_->clock);
}

// An unknown index gives 0 and leaves the buffer untouched.
int32_t CFFStreamer::GetStreamState(int32_t index, char* buffer, size_t length) const {
    std::lock_guard<std::mutex> guard(core_->targetsLock);
    const StreamTarget* target = core_->TargetOrRecorder(index);
    if (!target) return 0;
    if (buffer && length) {
        std::string shown = target->statusText;
        // One byte is kept for the terminator: a buffer of 8 takes at most 7 bytes of text.
        text::TruncateBytes(shown, length - 1);
        std::memcpy(buffer, shown.data(), shown.size());
        buffer[shown.size()] = '\0';
    }
    return target->state;
}

// An unknown index has no flags, so StartAllStreams skips a target that was removed during its
// loop.
uint32_t CFFStreamer::GetStreamFlags(int32_t index) const {
    std::lock_guard<std::mutex> guard(core_->targetsLock);
    const StreamTarget* target = core_->TargetOrRecorder(index);
    return target ? target->flags : 0;
}

bool CFFStreamer::IsAnyStreamActive() const {
    std::lock_guard<std::mutex> guard(core_->targetsLock);
    return core_->AnyStreamActive();
}

// A running recording is left alone: the call returns true and the new settings are not used. A
// true result otherwise means that the output was opened, with the state at connecting.
bool CFFStreamer::StartFileRecorder(const StreamSettings& settings) {
    {
        std::lock_guard<std::mutex> guard(core_->targetsLock);
        if (core_->Recording()) return true;
        core_->recorder.settings = settings;
    }
    // The recording's path holds no secret: it is logged as it is.
    g_logfile.PrintA("Starting file recorder: %s", UrlOf(settings).c_str());
    const int32_t id = EngineOpenOutput(settings);
    std::lock_guard<std::mutex> guard(core_->targetsLock);
    if (id < 0) {
        g_logfile.PrintA("Couldn't start file recorder");
        core_->recorder.outputId = kNoEngineOutput;
        core_->recorder.state = kStreamError;
        return false;
    }
    core_->recorder.outputId = id;
    core_->recorder.flags |= kTargetStarted;
    core_->recorder.state = kStreamConnecting;
    return true;
}

// Succeeds at once when there is no output. Otherwise the id stays until the closing event reaches
// SetStreamState, so a second call meanwhile asks the engine again.
bool CFFStreamer::StopFileRecorder() {
    int32_t id;
    {
        std::lock_guard<std::mutex> guard(core_->targetsLock);
        id = core_->recorder.outputId;
        if (id == kNoEngineOutput) return true;
        g_logfile.PrintA("Stopping file recorder");
        core_->recorder.state = kStreamDisconnecting;
    }
    EngineRemoveOutput(id);
    return true;
}

bool CFFStreamer::IsRecording() const {
    std::lock_guard<std::mutex> guard(core_->targetsLock);
    return core_->Recording();
}

bool CFFStreamer::IsReady() const { return true; }

bool CFFStreamer::IsAutoRestart(int32_t index) const {
    // The recorder is never restarted automatically, so its flags are not consulted.
    if (index == kRecorderIndex) return false;
    return GetStreamFlags(index) & kTargetAutoRestart;
}

bool CFFStreamer::GetUserFlag() const { return false; }

void CFFStreamer::SetRestreamMode(bool on) { EngineSetRestreamMode(on); }

int CFFStreamer::GetOutputCount() const { return EngineCountOutputs(); }

int64_t CFFStreamer::AudioClockMs() const { return core_->audioClockMs; }
int64_t CFFStreamer::VideoClockMs() const { return core_->videoClockMs; }

}  // namespace bcast
