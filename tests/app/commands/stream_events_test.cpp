// Engine events through the main window back into the application object: the state table with
// and without auto restart, error texts told once, the recorder found first, unknown ids, the
// broadcaster's deletion, and the stop-or-restart command. Channel 0 has no stream, so every
// message must carry channel 1 for stream 0.
#include <tuple>

#include "app_fixture.h"
#include "base/protocol/codes.h"
#include "base/protocol/private_messages.h"
#include "scripted_streamer.h"

using namespace kestrava;
using kvtest::ScriptedStreamer;

namespace {

using Message = std::tuple<uint32_t, uintptr_t, intptr_t>;
constexpr int32_t kId = 7;

struct StreamEventsFixture : kvtest::AppFixture {
    StreamEventsFixture() {
        Project().channels.resize(2);
        Project().channels[0].streamIndex = -1;
        Project().channels[1].streamIndex = 0;
        streamer = std::make_shared<ScriptedStreamer>();
        app->AttachStreamer(streamer);
    }
    // Detaches while the application object still exists: this body runs before AppFixture is
    // destroyed.
    ~StreamEventsFixture() override { app->AttachStreamer(nullptr); }

    // The message lives on this stack frame, so the action has to finish with it before it
    // returns. Its state field carries the engine's output code, not one of the channel states
    // kept in the targets.
    void Event(int32_t id, int32_t code, const std::string& text = "") {
        StreamEventMessage message;
        message.outputId = id;
        message.state = code;
        message.text = text;
        Action(ACTION_STREAM_EVENT, &message);
    }
    // Takes the waiting messages out of the view, so each call returns only what was posted since
    // the last one. Error texts are gathered in errorTexts on the way and pile up over the whole
    // test; some tests call this for that effect alone.
    std::vector<Message> Posts() {
        std::vector<Message> posts;
        for (const auto& posted : appView.Take()) {
            // The error text travels as its own zero-terminated copy.
            const intptr_t lParam = posted.message == ui::WM_STREAM_ERROR_TEXT ? 0 : posted.lParam;
            // For this message lParam is an address that differs from run to run. The text is
            // copied out here and the tuple gets 0, so that whole lists of messages can be
            // compared.
            if (posted.message == ui::WM_STREAM_ERROR_TEXT) errorTexts.push_back(reinterpret_cast<const char*>(posted.lParam));
            posts.emplace_back(posted.message, posted.wParam, lParam);
        }
        return posts;
    }

    std::shared_ptr<ScriptedStreamer> streamer;
    std::vector<std::string> errorTexts;
};

// The number shown follows the engine's code rather than the resulting state: opened and alive
// both leave a stream live but post 2 and 3.
Message State(uintptr_t channel, intptr_t uiState) { return {ui::WM_STREAM_STATE, channel, uiState}; }

TEST_F(StreamEventsFixture, EachCodeSetsTheStateTableRowAndPostsItsMessages) {
    const Message ended{ui::WM_STREAMS_ENDED, 0, 0};
    const Message retry{ui::WM_STREAM_RETRY, 1, 8};
    const Message errorText{ui::WM_STREAM_ERROR_TEXT, 1, 0};
    struct Row {
        int32_t before;
        bool autoRestart;
        int32_t code;
        int32_t after;
        bool keepsId;
        std::vector<Message> posts;
    };
    // Auto restart matters only after an error. From kStreamError with it, closing is ignored and
    // closed leads to a pending restart; from kStreamDisconnecting the stream closes for good in
    // spite of it. An error is ignored while the stream is paused or disconnecting. Only closed
    // takes the engine's id from the target.
    const Row rows[] = {
        {kStreamConnecting, false, kOutputOpening, kStreamConnecting, true, {State(1, 1)}},
        {kStreamConnecting, false, kOutputOpened, kStreamLive, true, {State(1, 2)}},
        {kStreamLive, true, kOutputAlive, kStreamLive, true, {State(1, 3)}},
        {kStreamLive, false, kOutputPaused, kStreamPaused, true, {State(1, 4)}},
        {kStreamLive, false, kOutputClosing, kStreamDisconnecting, true, {State(1, 5)}},
        {kStreamLive, true, kOutputClosing, kStreamDisconnecting, true, {State(1, 5)}},
        {kStreamError, false, kOutputClosing, kStreamDisconnecting, true, {State(1, 5)}},
        {kStreamError, true, kOutputClosing, kStreamError, true, {}},
        {kStreamError, true, kOutputClosed, kStreamRestartPending, false, {retry}},
        {kStreamError, false, kOutputClosed, kStreamClosed, false, {State(1, 6), ended}},
        {kStreamDisconnecting, true, kOutputClosed, kStreamClosed, false, {State(1, 6), ended}},
        {kStreamConnecting, false, kOutputError, kStreamError, true, {State(1, 7), errorText}},
        {kStreamLive, true, kOutputError, kStreamError, true, {State(1, 7)}},  // same text: told once
        {kStreamPaused, false, kOutputError, kStreamPaused, true, {}},
        {kStreamDisconnecting, false, kOutputError, kStreamDisconnecting, true, {}},
        {kStreamLive, false, kOutputNone, kStreamLive, true, {}},
        {kStreamLive, false, 9, kStreamLive, true, {}},
    };
    for (const Row& row : rows) {
        // A fresh list puts the row's target at index 0, the stream that channel 1 points to.
        streamer->targets = {};
        streamer->Add(kId, row.before, row.autoRestart);
        // Every row sends the same text and the application remembers it between rows, so the
        // order of the table matters: the first accepted error posts the text and the second posts
        // only its state.
        Event(kId, row.code, "Connection refused");
        const std::string label = "code " + std::to_string(row.code) + " from " + std::to_string(row.before) +
                                  (row.autoRestart ? " with" : " without") + " auto restart";
        EXPECT_EQ(streamer->targets[0].state, row.after) << label;
        EXPECT_EQ(streamer->targets[0].outputId, row.keepsId ? kId : kNoEngineOutput) << label;
        EXPECT_EQ(Posts(), row.posts) << label;
    }
    EXPECT_EQ(errorTexts, std::vector<std::string>{"Connection refused"});
}

TEST_F(StreamEventsFixture, AnErrorTextIsToldOnceInARowAndAgainWhenItChanges) {
    streamer->Add(kId, kStreamLive);
    for (const char* text : {"A", "A", "B", "B", "A", ""}) {
        // The previous error left the target in kStreamError; each event should start from a live
        // stream.
        streamer->targets[0].state = kStreamLive;
        Event(kId, kOutputError, text);
        EXPECT_EQ(streamer->targets[0].text, text);  // the status text the channel shows
    }
    Posts();
    // Only the last text told is remembered, so A is told again after B. The final empty text
    // replaces the target's status text but is not posted.
    EXPECT_EQ(errorTexts, (std::vector<std::string>{"A", "B", "A"}));
}

TEST_F(StreamEventsFixture, TheRecorderIsMatchedBeforeATargetWithTheSameId) {
    streamer->Add(kId, kStreamConnecting);
    // The recorder gets the target's id on purpose, so only the order of the search decides which
    // of them the event reaches.
    streamer->recorder = {kId, kStreamConnecting, kTargetNoAutoRestart, ""};
    Event(kId, kOutputOpened);
    EXPECT_EQ(streamer->recorder.state, kStreamLive);
    EXPECT_EQ(streamer->targets[0].state, kStreamConnecting);
    // A recorder has no channel, so its message carries kRecorderIndex in the channel's place.
    EXPECT_EQ(Posts(), std::vector<Message>{State(bcast::kRecorderIndex, 2)});
}

TEST_F(StreamEventsFixture, AStreamNoChannelMapsToPostsNothing) {
    streamer->Add(kId, kStreamConnecting);
    // Now no channel points to stream 0. The target's state still changes, which shows that
    // keeping the state does not depend on having someone to tell.
    Project().channels[1].streamIndex = 5;
    Event(kId, kOutputOpened);
    EXPECT_EQ(streamer->targets[0].state, kStreamLive);
    EXPECT_TRUE(Posts().empty());
}

TEST_F(StreamEventsFixture, UnknownIdsWaitWhileOutputsLiveAndDeleteTheStreamerWhenNoneIs) {
    streamer->Add(kId, kStreamLive);
    streamer->Add(kNoEngineOutput, kStreamClosed);
    // Counting starts at the present end of the log, so earlier lines do not matter.
    const size_t logStart = kvtest::LogText().size();
    // None of the three ids is found, but only the positive one is worth an error line.
    for (int32_t id : {42, 0, -1}) Event(id, kOutputClosed);
    EXPECT_EQ(kvtest::LogCount("ERROR: Stream id 42 not found", logStart), 1);
    EXPECT_EQ(kvtest::LogCount("ERROR: Stream id 0 not found", logStart), 0);
    EXPECT_EQ(kvtest::LogCount("ERROR: Stream id -1 not found", logStart), 0);
    EXPECT_TRUE(Posts().empty());

    streamer->outputCount = 0;
    std::weak_ptr<ScriptedStreamer> watched = streamer;
    // With the test's own reference gone, the application holds the last one, so an expired weak
    // pointer proves that it let the broadcaster go.
    streamer.reset();
    Event(-1, kOutputClosed);
    EXPECT_EQ(kvtest::LogCount("ERROR: Stream id -1 not found", logStart), 0);
    EXPECT_TRUE(watched.expired());
    // Stream 1 has no channel: only channel 1's stream is told.
    EXPECT_EQ(Posts(), (std::vector<Message>{State(1, 6), {ui::WM_STREAMS_ENDED, 0, 0}, {ui::WM_STREAMER_DESTROYED, 0, 0}}));
    EXPECT_EQ(Project().channels[0].streamIndex, -1);
    EXPECT_EQ(Project().channels[1].streamIndex, -1);
    EXPECT_FALSE(app->IsStreaming());
    Event(kId, kOutputOpened);  // nothing left to find
    EXPECT_TRUE(Posts().empty());
}

// The last output's "closed" ends the broadcaster at once: every stream shown closed, the end
// told, the channels without streams, so that the next start makes a new broadcaster. A recording,
// another stream or an engine output still there keeps it.
TEST_F(StreamEventsFixture, TheLastOutputClosingEndsTheBroadcasterAtOnceUnlessSomethingKeepsIt) {
    const Message ended{ui::WM_STREAMS_ENDED, 0, 0};
    const Message destroyed{ui::WM_STREAMER_DESTROYED, 0, 0};
    struct Row {
        const char* label;
        bool recording;
        bool otherLive;
        int outputs;
        bool ends;
        std::vector<Message> posts;
    };
    // Two separate questions are asked. The end of the streams is told once no stream is active,
    // even if a recording or an engine output remains; the broadcaster is destroyed only when
    // those are gone as well. Another live stream prevents both.
    const Row rows[] = {
        {"nothing left", false, false, 0, true, {State(1, 6), ended, destroyed}},
        {"recording", true, false, 0, false, {State(1, 6), ended}},
        {"another stream live", false, true, 0, false, {State(1, 6)}},
        {"an engine output left", false, false, 1, false, {State(1, 6), ended}},
    };
    for (const Row& row : rows) {
        streamer = std::make_shared<ScriptedStreamer>();
        app->AttachStreamer(streamer);
        // A row that ends the broadcaster sets this to -1, so the mapping is restored for each
        // row.
        Project().channels[1].streamIndex = 0;
        streamer->Add(kId, kStreamDisconnecting);
        if (row.otherLive) streamer->Add(kId + 1, kStreamLive);
        streamer->recording = row.recording;
        streamer->outputCount = row.outputs;
        // Drops whatever attaching may have posted, so that the row sees only the messages of its
        // own event.
        Posts();
        std::weak_ptr<ScriptedStreamer> watched = streamer;
        streamer.reset();
        Event(kId, kOutputClosed);
        EXPECT_EQ(watched.expired(), row.ends) << row.label;
        EXPECT_EQ(Posts(), row.posts) << row.label;
        EXPECT_EQ(Project().channels[1].streamIndex, row.ends ? -1 : 0) << row.label;
        // Gives back the broadcaster if the application kept it. If it is gone, a new one takes
        // its place so that the member is not left null.
        streamer = watched.lock();
        if (!streamer) streamer = std::make_shared<ScriptedStreamer>();
    }
}

TEST_F(StreamEventsFixture, StopChannelRestartsAPendingRetryOrClosesTheStream) {
    int32_t channel = 1;
    // Restart pending with auto restart: a new engine output.
    streamer->Add(kNoEngineOutput, kStreamRestartPending, true);
    EXPECT_EQ(Command(CMD_STOP_CHANNEL, &channel), 1);
    // The call names stream 0, not channel 1: the command goes through the channel's stream index
    // first.
    EXPECT_EQ(streamer->calls, std::vector<std::string>{"start 0"});
    EXPECT_EQ(streamer->targets[0].state, kStreamConnecting);
    EXPECT_TRUE(Posts().empty());

    // The last stream closed ends the broadcaster at once: no closed event will come for it.
    const std::vector<Message> ended{State(1, 6), State(1, 6), {ui::WM_STREAMS_ENDED, 0, 0},
                                     {ui::WM_STREAMER_DESTROYED, 0, 0}};
    // Ending the broadcaster detaches it and sets the channel's stream index to -1, so both are
    // needed before the next step. The fixture's own reference is what keeps the object readable
    // after it was detached.
    const auto reattach = [&] {
        app->AttachStreamer(streamer);
        Project().channels[1].streamIndex = 0;
    };

    // Restart pending without auto restart: closed.
    streamer->calls.clear();
    streamer->targets = {};
    streamer->Add(kNoEngineOutput, kStreamRestartPending, false);
    EXPECT_EQ(Command(CMD_STOP_CHANNEL, &channel), 1);
    // A pending restart has no engine output, so there is nothing to stop.
    EXPECT_TRUE(streamer->calls.empty());
    EXPECT_EQ(streamer->targets[0].state, kStreamClosed);
    EXPECT_EQ(Posts(), ended);
    EXPECT_FALSE(app->IsStreaming());

    // An error with its engine output still there: the output is stopped before it is closed.
    reattach();
    streamer->targets = {};
    streamer->Add(kId, kStreamError, false);
    EXPECT_EQ(Command(CMD_STOP_CHANNEL, &channel), 1);
    EXPECT_EQ(streamer->calls, std::vector<std::string>{"stop 0"});
    EXPECT_EQ(streamer->targets[0].state, kStreamClosed);
    EXPECT_EQ(streamer->targets[0].outputId, kNoEngineOutput);
    EXPECT_EQ(Posts(), ended);

    // Another stream still live keeps the broadcaster.
    reattach();
    streamer->targets = {};
    streamer->Add(kId, kStreamError, false);
    // This second stream has no channel, yet being live is enough: the first one is told closed
    // once, with no end of streams and no destruction.
    streamer->Add(kId + 1, kStreamLive, false);
    EXPECT_EQ(Command(CMD_STOP_CHANNEL, &channel), 1);
    EXPECT_EQ(Posts(), std::vector<Message>{State(1, 6)});
    EXPECT_TRUE(app->IsStreaming());

    // Nothing active: false, nothing changes.
    streamer->targets = {};
    streamer->calls.clear();
    EXPECT_FALSE(streamer->IsAnyStreamActive());
    // The broadcaster is still attached but has no targets, so the command reports 0 instead of 1.
    EXPECT_EQ(Command(CMD_STOP_CHANNEL, &channel), 0);
    EXPECT_TRUE(streamer->calls.empty());
    EXPECT_TRUE(Posts().empty());
}

TEST_F(StreamEventsFixture, StatusEventsAreLoggedAndPostedOnlyWhileTheMainWindowCanTakeThem) {
    const size_t logStart = kvtest::LogText().size();
    StreamStatusEvent event;
    event.outputId = kId;
    event.code = kOutputOpened;
    event.stats.packets = 12;
    CApp::OnStreamerStatus(kEventState, event, app.get());
    event.text = "refused";
    CApp::OnStreamerStatus(kEventError, event, app.get());
    CApp::OnStreamerStatus(kEventLog, event, app.get());
    // Without an application object there is nowhere to post to; the call must simply return.
    CApp::OnStreamerStatus(kEventState, event, nullptr);
    EXPECT_EQ(kvtest::LogCount("Stream id=7 [state]: opened\r\n", logStart), 1);
    EXPECT_EQ(kvtest::LogCount("Stream id=7 [error]: opened, \"refused\"", logStart), 1);
    EXPECT_EQ(kvtest::LogCount("Stream id=7 [log]: opened, \"refused\"", logStart), 1);

    const auto posted = appView.Take();
    // Three events reached the application but two were posted: a log event goes to the log only.
    ASSERT_EQ(posted.size(), 2u);
    const auto* state = static_cast<const StreamEventMessage*>(posted[0].payload->Get());
    EXPECT_EQ(posted[0].message, ui::WM_STREAM_EVENT);
    EXPECT_EQ(posted[0].wParam, 7u);
    // The payload owns the message and lParam is merely its address, so the payload has to live
    // until the receiver has read it.
    EXPECT_EQ(posted[0].lParam, reinterpret_cast<intptr_t>(state));
    // The text is empty although the event was given one before this check: the message holds the
    // values from the time of the call.
    EXPECT_EQ(std::tie(state->outputId, state->state, state->text), std::make_tuple(kId, int32_t{kOutputOpened}, std::string()));
    ASSERT_TRUE(state->stats);
    EXPECT_EQ(state->stats->packets, 12u);
    const auto* error = static_cast<const StreamEventMessage*>(posted[1].payload->Get());
    // An error event is posted as kOutputError, even though the code in the event still says
    // kOutputOpened.
    EXPECT_EQ(std::tie(error->state, error->text), std::make_tuple(int32_t{kOutputError}, std::string("refused")));

    appView.hasMainWindow = false;
    CApp::OnStreamerStatus(kEventError, event, app.get());
    // The window is back before Quit, so the second call shows that quitting alone is enough to
    // stop the posts.
    appView.hasMainWindow = true;
    app->Quit();
    CApp::OnStreamerStatus(kEventError, event, app.get());
    EXPECT_TRUE(appView.Take().empty());
}

}  // namespace
