// What the engine reports about its outputs, carried to the UI thread and applied there: each
// event is logged on the engine thread, posted to the main window, handed back as
// ACTION_STREAM_EVENT and turned into the stream's new state, the user interface's messages, a
// retry, or, when nothing is left, the broadcaster's deletion. A broadcaster whose last output
// has closed is deleted at once, so the next stream or recording starts on a new one: the old
// one's streaming period (its pacing and audio clock) never carries over.
#include <array>
#include <chrono>
#include <memory>
#include <thread>

#include "app/app.h"
#include "app/streamer_link.h"
#include "base/logfile.h"
#include "base/protocol/private_messages.h"
#include "broadcast/output_failure.h"
#include "broadcast/streamer.h"
#include "platform/ui/message_box.h"

namespace kestrava {

namespace {

// An engine thread can report on an output before the streamer has stored the output's id, so
// the search looks three times, 10 ms apart. The pause after the finding pass is intended too:
// keep it.
constexpr int kSearchPasses = 3;
constexpr auto kSearchPause = std::chrono::milliseconds(10);
// How long the UI thread waits for a mixer or canvas thread to finish its one call through the link.
constexpr uint32_t kReleaseWaitMs = 1000;

}  // namespace

void CApp::OnStreamerStatus(int32_t kind, const StreamStatusEvent& event, void* context) {
    auto* app = static_cast<CApp*>(context);
    // The callback is process-wide: an engine thread that outlives its application finds none.
    if (!app || app != Instance()) return;
    const std::string text = event.text ? event.text : "";
    if (text.empty())
        g_logfile.PrintW("Stream id=%d [%s]: %s", event.outputId, StreamEventKindName(kind), StreamStateName(event.code));
    else
        g_logfile.PrintW("Stream id=%d [%s]: %s, \"%s\"", event.outputId, StreamEventKindName(kind),
                         StreamStateName(event.code), text.c_str());
    if (kind == kEventError) app->PostStreamEvent(event.outputId, kOutputError, text, &event.stats);
    if (kind == kEventState) app->PostStreamEvent(event.outputId, event.code, text, &event.stats);
}

void CApp::PostStreamEvent(int32_t id, int32_t state, const std::string& text, const StreamStats* stats) {
    if (quit_.IsSet()) return;
    auto message = std::make_unique<StreamEventMessage>();
    message->outputId = id;
    message->state = state;
    message->text = text;
    if (stats) message->stats = std::make_unique<StreamStats>(*stats);
    const auto address = reinterpret_cast<intptr_t>(message.get());
    // Without a main window the record is freed at once.
    view_.PostToMainWindow(ui::WM_STREAM_EVENT, static_cast<uintptr_t>(static_cast<uint32_t>(id)), address,
                           platform::ui::Payload(std::move(message)));
}

int32_t CApp::UiIndexOfStream(int32_t stream) const {
    if (stream == bcast::kRecorderIndex) return stream;
    for (size_t channel = 0; channel < project_.channels.size(); ++channel)
        if (project_.channels[channel].streamIndex == stream) return static_cast<int32_t>(channel);
    return -1;
}

void CApp::PostToMainWindow(uint32_t message, int32_t stream, intptr_t lParam) {
    const int32_t index = UiIndexOfStream(stream);
    if (index < 0) return;
    view_.PostToMainWindow(message, static_cast<uintptr_t>(index), lParam, {});
}

void CApp::DestroyStreamer() {
    std::shared_ptr<StreamerLink> link = std::move(streams_);
    GetAudioRoutes().SetBroadcaster(nullptr);
    handoff_.RemoveStreamer();
    std::shared_ptr<bcast::IStreamer> streamer = std::move(streamer_);
    if (link) {
        // A mixer thread may still push its block through the link; the streamer's deletion joins
        // its pacing thread, which must happen here and not on that thread.
        const std::shared_ptr<platform::sys::Event> released = link->Released();
        link.reset();
        if (!released->Wait(kReleaseWaitMs)) g_logfile.PrintW("Streamer still in use; its last user deletes it");
    }
    streamer.reset();
}

void CApp::EndStreamer() {
    failedBroadcastShown_ = false;
    for (int32_t index = 0; index < streamer_->GetStreamCount(); ++index)
        PostToMainWindow(ui::WM_STREAM_STATE, index, ChannelState::kClosed);
    DestroyStreamer();
    view_.PostToMainWindow(ui::WM_STREAMS_ENDED, 0, 0, {});
    view_.PostToMainWindow(ui::WM_STREAMER_DESTROYED, 0, 0, {});
    for (StreamChannel& channel : project_.channels) channel.streamIndex = -1;
}

bool CApp::EndStreamerWhenIdle() {
    if (!streamer_ || streamer_->IsAnyStreamActive() || streamer_->IsRecording()) return false;
    EndStreamer();
    return true;
}

void CApp::ReportFailedBroadcast() {
    if (failedBroadcastShown_) return;
    std::string lines;
    for (int32_t index = 0; index < streamer_->GetStreamCount(); ++index) {
        if (!(streamer_->GetStreamFlags(index) & kTargetStarted)) continue;
        std::array<char, 4096> status{};
        const int32_t state = streamer_->GetStreamState(index, status.data(), status.size());
        if (state != kStreamError && state != kStreamRestartPending) return;
        const int32_t channel = UiIndexOfStream(index);
        if (channel < 0) continue;
        lines += "\n\n" + project_.channels[static_cast<size_t>(channel)].displayName + ": " + status.data();
    }
    if (lines.empty()) return;
    failedBroadcastShown_ = true;
    // Shown without waiting: the streams lock is held.
    platform::ui::GetMessageBox().ShowAsync(platform::ui::kNoWindow,
                                            "Not live: no channel could connect." + lines, "Kestrava",
                                            platform::ui::MB_OK | platform::ui::MB_ICONERROR);
}

void CApp::AttachStreamer(std::shared_ptr<bcast::IStreamer> streamer) {
    CAutoLock lock(streamsLock_);
    if (streamer_) DestroyStreamer();
    InstallStreamer(std::move(streamer));
}

void CApp::OnStreamMessage(int32_t id, int32_t code, const std::string& text) {
    CAutoLock lock(streamsLock_);
    if (!streamer_) return;
    int32_t found = -1;
    for (int pass = 0; pass < kSearchPasses && found < 0; ++pass) {
        if (streamer_->GetStreamId(bcast::kRecorderIndex, nullptr) == id) {
            found = bcast::kRecorderIndex;
        } else {
            for (int32_t index = 0; index < streamer_->GetStreamCount(); ++index) {
                if (streamer_->GetStreamId(index, nullptr) == id) {
                    found = index;
                    break;
                }
            }
        }
        std::this_thread::sleep_for(kSearchPause);
    }
    if (found < 0) {
        if (id != 0 && id != -1) g_logfile.PrintA("ERROR: Stream id %d not found", id);
        if (streamer_->GetOutputCount() == 0) EndStreamer();
        return;
    }
    const int32_t before = streamer_->GetStreamState(found, nullptr, 0);
    if (streamer_->GetStreamId(found, nullptr) == kNoEngineOutput) return;
    const bool restartAfterError = streamer_->IsAutoRestart(found) && before == kStreamError;
    auto set = [&](int32_t state, const char* status) { streamer_->SetStreamState(found, state, status); };
    switch (code) {
    case kOutputOpening:
        set(kStreamConnecting, nullptr);
        PostToMainWindow(ui::WM_STREAM_STATE, found, ChannelState::kConnecting);
        break;
    case kOutputOpened:
    case kOutputAlive:
        set(kStreamLive, nullptr);
        failedBroadcastShown_ = false;
        PostToMainWindow(ui::WM_STREAM_STATE, found, code == kOutputOpened ? ChannelState::kStreaming
                                                                            : ChannelState::kStreamingToo);
        break;
    case kOutputPaused:
        set(kStreamPaused, nullptr);
        PostToMainWindow(ui::WM_STREAM_STATE, found, ChannelState::kPaused);
        break;
    case kOutputClosing:
        if (restartAfterError) break;
        set(kStreamDisconnecting, nullptr);
        PostToMainWindow(ui::WM_STREAM_STATE, found, ChannelState::kDisconnecting);
        break;
    case kOutputClosed:
        if (restartAfterError) {
            set(kStreamRestartPending, nullptr);
            PostToMainWindow(ui::WM_STREAM_RETRY, found, ChannelState::kErrorToo);
            break;
        }
        set(kStreamClosed, nullptr);
        // The last output gone, the broadcaster has stopped the engine: it ends now (every stream
        // shown closed), and only then does the user interface show the broadcast's end. A
        // recording keeps it for the channels.
        if (streamer_->GetOutputCount() == 0 && EndStreamerWhenIdle()) break;
        PostToMainWindow(ui::WM_STREAM_STATE, found, ChannelState::kClosed);
        if (!streamer_->IsAnyStreamActive()) view_.PostToMainWindow(ui::WM_STREAMS_ENDED, 0, 0, {});
        break;
    case kOutputError: {
        // The engine's words, then the reason in the user's (the address refused, the disk full).
        const std::string reason = bcast::TakeOutputFailure(id);
        if (before != kStreamConnecting && before != kStreamLive) break;
        const std::string status = reason.empty() ? text : text.empty() ? reason : text + "\n" + reason;
        set(kStreamError, status.c_str());
        PostToMainWindow(ui::WM_STREAM_STATE, found, ChannelState::kError);
        if (!text.empty() && text != lastStreamError_) {
            lastStreamError_ = text;
            const int32_t index = UiIndexOfStream(found);
            if (index >= 0) {
                // lParam is the zero-terminated text; the message owns the string holding it.
                auto copy = std::make_unique<std::string>(text);
                const auto address = reinterpret_cast<intptr_t>(copy->c_str());
                view_.PostToMainWindow(ui::WM_STREAM_ERROR_TEXT, static_cast<uintptr_t>(index), address,
                                       platform::ui::Payload(std::move(copy)));
            }
        }
        if (found != bcast::kRecorderIndex) ReportFailedBroadcast();
        break;
    }
    default:
        break;
    }
}

bool CApp::StopOrRestartStream(int32_t index) {
    CAutoLock lock(streamsLock_);
    if (!streamer_ || !streamer_->IsAnyStreamActive()) return false;
    if (streamer_->GetStreamState(index, nullptr, 0) == kStreamRestartPending && streamer_->IsAutoRestart(index)) {
        streamer_->StartStream(index);
        return true;
    }
    // A closed stream must not keep sending unseen: its engine output goes first.
    if (streamer_->GetStreamId(index, nullptr) != kNoEngineOutput) streamer_->StopStream(index, false);
    streamer_->SetStreamState(index, kStreamClosed, nullptr);
    PostToMainWindow(ui::WM_STREAM_STATE, index, ChannelState::kClosed);
    // The stream's id is gone, so its "closed" event will find no stream: the end is decided here.
    EndStreamerWhenIdle();
    return true;
}

}  // namespace kestrava
