// The broadcast-channel handlers of the application object: channel edits that start or stop
// their stream, the user interface's view of each stream's state, and the stream counters.
#include <array>
#include <utility>

#include "app/app.h"
#include "base/logfile.h"
#include "base/text.h"
#include "broadcast/ingest_url.h"
#include "broadcast/streamer.h"
#include "broadcast/url_mask.h"

namespace kestrava {

namespace {

// The user interface's channel states and the broadcaster's states, pair by pair. The user
// interface's 3 (a second streaming state) has no broadcaster state to set.
constexpr std::array<std::pair<int32_t, int32_t>, 7> kUiToStreamerState{{
    {1, 1}, {2, 2}, {4, 3}, {5, 4}, {6, 5}, {7, 6}, {8, 7},
}};

int32_t StreamerStateOf(int32_t uiState) {
    for (const auto& [ui, streamer] : kUiToStreamerState)
        if (ui == uiState) return streamer;
    return 0;
}

int32_t UiStateOf(int32_t streamerState) {
    for (const auto& [ui, streamer] : kUiToStreamerState)
        if (streamer == streamerState) return ui;
    return 0;
}

void LogRefusedAddress(const StreamChannel& channel, const std::string& url, const std::string& problem) {
    g_logfile.PrintW("[%s] Stream URL refused: %s: \"%s\"", channel.displayName.c_str(), problem.c_str(),
                     bcast::MaskStreamUrl(url).c_str());
}

uint32_t UiFlagsOf(uint32_t streamerFlags) {
    uint32_t flags = 0;
    if (streamerFlags & kTargetStarted) flags |= ChannelState::kStarted;
    if (streamerFlags & kTargetAutoRestart) flags |= ChannelState::kAutoRestart;
    if (streamerFlags & kTargetNoAutoRestart) flags |= ChannelState::kFileRecorder;
    return flags;
}

}  // namespace

bool CApp::IsStreaming() {
    CAutoLock lock(streamsLock_);
    return streamer_ && streamer_->IsReady() && streamer_->IsAnyStreamActive();
}

int32_t CApp::StreamIndexOfChannel(int32_t channel) const {
    if (channel < 0 || static_cast<size_t>(channel) >= project_.channels.size()) return -1;
    return project_.channels[static_cast<size_t>(channel)].streamIndex;
}

bool CApp::SetChannel(const ChannelQuery& query) {
    if (query.index < 0 || static_cast<size_t>(query.index) >= project_.channels.size()) return false;
    StreamChannel& stored = project_.channels[static_cast<size_t>(query.index)];
    const bool wasActive = stored.active != 0;
    stored = query.channel;
    const bool isActive = stored.active != 0;
    if (isActive && !wasActive) {
        StartChannelStream(stored);
    } else if (!isActive && wasActive && IsStreaming()) {
        CAutoLock lock(streamsLock_);
        if (streamer_) streamer_->StopStream(stored.streamIndex, false);
        // A stream that only waited to restart has no output whose end would end the broadcaster.
        EndStreamerWhenIdle();
    }
    return true;
}

bool CApp::StartChannelStream(const StreamChannel& channel) {
    if (!IsStreaming()) return false;
    CAutoLock lock(streamsLock_);
    if (!streamer_) return false;
    if (RefusesStreamAddress(channel)) return false;
    QueueStreamUsage(channel);
    return streamer_->StartStream(channel.streamIndex);
}

bool CApp::RefusesStreamAddress(const StreamChannel& channel) {
    // The stream was added with the address the channel had when the streams started; one the
    // starter refused stays shut.
    StreamSettings settings;
    streamer_->GetStreamId(channel.streamIndex, &settings);
    if (!settings.url) return false;
    const std::string problem = bcast::IngestUrlProblem(*settings.url);
    if (problem.empty()) return false;
    LogRefusedAddress(channel, *settings.url, problem);
    return true;
}

void CApp::RefuseChannelStream(StreamChannel& channel, const StreamSettings& settings, const std::string& problem) {
    LogRefusedAddress(channel, settings.url.value_or(""), problem);
    channel.streamIndex = streamer_->AddStream(settings, 0);
    // Neither started nor restarted: the stop only clears the restart flag a new stream gets.
    streamer_->StopStream(channel.streamIndex, false);
    streamer_->SetStreamState(channel.streamIndex, kStreamError, problem.c_str());
}

bool CApp::RemoveChannel(int32_t index) {
    const int32_t stream = StreamIndexOfChannel(index);
    if (stream >= 0) {
        // A deleted channel's stream would otherwise go on unseen.
        CAutoLock lock(streamsLock_);
        if (streamer_) streamer_->StopStream(stream, false);
        EndStreamerWhenIdle();
    }
    return project_.RemoveChannel(index);
}

void CApp::SetChannelState(const ChannelStateChange& change) {
    const int32_t state = StreamerStateOf(change.state);
    if (state == 0) return;
    CAutoLock lock(streamsLock_);
    if (!streamer_) return;
    const int32_t stream = StreamIndexOfChannel(change.index);
    // A closed stream holds no engine output: one that still runs is stopped first, or it would
    // go on sending unseen.
    if (state == kStreamClosed && streamer_->GetStreamId(stream, nullptr) != kNoEngineOutput)
        streamer_->StopStream(stream, false);
    streamer_->SetStreamState(stream, state, nullptr);
    EndStreamerWhenIdle();
}

void CApp::GetChannelState(ChannelState& state) {
    state.state = 0;
    state.flags = 0;
    state.message.clear();
    CAutoLock lock(streamsLock_);
    if (!streamer_) return;
    // The recorder is posted under its own index, and the main window asks about it by that
    // index: its closed state is what returns the record button to idle while channels stay live.
    const int32_t stream = state.index == bcast::kRecorderIndex ? state.index : StreamIndexOfChannel(state.index);
    // Room for 1024 characters of UTF-8; the text keeps at most 1023 of them and the terminator.
    constexpr size_t kTextCharacters = 1024;
    std::array<char, kTextCharacters * 4> buffer{};
    state.state = UiStateOf(streamer_->GetStreamState(stream, buffer.data(), buffer.size()));
    state.message = buffer.data();
    text::TruncateCodePoints(state.message, kTextCharacters - 1);
    state.flags = UiFlagsOf(streamer_->GetStreamFlags(stream));
}

int32_t CApp::CountActiveStreams() {
    CAutoLock lock(streamsLock_);
    if (!streamer_) return 0;
    int32_t active = 0;
    for (int32_t index = 0; index < streamer_->GetStreamCount(); ++index) {
        const int32_t state = streamer_->GetStreamState(index, nullptr, 0);
        if (state == 1 || state == 2 || state == 3 || state == 7) ++active;
    }
    return active;
}

int64_t CApp::GetStreamTime() { return IsStreaming() ? handoff_.StreamTimeSeconds() : 0; }

}  // namespace kestrava
