// The streamer's targets, recorder, audio stamps and pacing thread over the real engine, with
// file outputs in a scratch folder where an output must really open.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <stdexcept>

#include "broadcast/engine/engine_hooks.h"
#include "broadcast/restream/restream_mode.h"
#include "broadcast/restream_state.h"
#include "broadcast/streamer_core.h"
#include "broadcast/url_mask.h"
#include "platform/ui/scripted_message_box.h"
#include "tests/broadcast/process_fixtures.h"
#include "tests/broadcast/streamer_fixture.h"

namespace {

using bcast::kRecorderIndex;

class Streamer : public kvtest::StreamerFixture {
protected:
    int32_t AddFileTarget(const std::string& name, uint32_t flags = kTargetStarted) {
        return streamer_->AddStream(kvtest::Settings(folder_.File(name).c_str()), flags);
    }
    std::string UrlAt(int32_t index) {
        StreamSettings settings;
        streamer_->GetStreamId(index, &settings);
        return settings.url.value_or("");
    }
    // A target that counts as active without an engine output: auto-restart pending.
    void AddRestartPendingTarget() {
        const int32_t index = streamer_->AddStream(kvtest::Settings("rtmp://127.0.0.1:1/app/key"), kTargetStarted);
        streamer_->SetStreamState(index, kStreamRestartPending, nullptr);
        ASSERT_TRUE(streamer_->IsAnyStreamActive());
    }
    int64_t DestroyMs() {
        const auto start = std::chrono::steady_clock::now();
        streamer_.reset();
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    }

    kvtest::ScratchFolder folder_;
};

TEST_F(Streamer, AddStreamSetsAutoRestartUnlessRefused) {
    const struct {
        uint32_t given, kept;
    } cases[] = {{1, 5}, {3, 3}, {0, 4}, {2, 2}, {5, 5}};
    for (const auto& c : cases) {
        const int32_t index = AddFileTarget("x.mp4", c.given);
        EXPECT_EQ(streamer_->GetStreamFlags(index), c.kept) << c.given;
        EXPECT_EQ(streamer_->GetStreamState(index, nullptr, 0), kStreamClosed);
        EXPECT_EQ(streamer_->GetStreamId(index, nullptr), kNoEngineOutput);
        EXPECT_EQ(streamer_->IsAutoRestart(index), (c.kept & kTargetAutoRestart) != 0);
    }
    EXPECT_EQ(streamer_->GetStreamCount(), 5);
    EXPECT_EQ(streamer_->GetStreamFlags(kRecorderIndex), 3u);
    EXPECT_EQ(streamer_->GetStreamState(kRecorderIndex, nullptr, 0), kStreamClosed);
    EXPECT_FALSE(streamer_->IsAutoRestart(kRecorderIndex));
    EXPECT_FALSE(streamer_->IsAnyStreamActive());
    EXPECT_FALSE(streamer_->IsRecording());
    EXPECT_TRUE(streamer_->IsReady());
    EXPECT_FALSE(streamer_->GetUserFlag());
}

TEST_F(Streamer, RemovingATargetMovesTheLaterOnesDown) {
    for (const char* name : {"a.mp4", "b.mp4", "c.mp4"}) AddFileTarget(name);
    EXPECT_TRUE(streamer_->StopStream(0, true));
    ASSERT_EQ(streamer_->GetStreamCount(), 2);
    EXPECT_EQ(UrlAt(0), folder_.File("b.mp4"));
    EXPECT_EQ(UrlAt(1), folder_.File("c.mp4"));
    // Without removal the target stays, no longer started and not restarted.
    EXPECT_TRUE(streamer_->StopStream(1, false));
    EXPECT_EQ(streamer_->GetStreamCount(), 2);
    EXPECT_EQ(streamer_->GetStreamFlags(1), 0u);
}

TEST_F(Streamer, BadIndexAnswersNothingAndChangesNothing) {
    AddFileTarget("a.mp4");
    streamer_->SetStreamState(0, kStreamLive, "live");
    for (int32_t bad : {-1, 1, 0x7fffffff, kRecorderIndex - 1, kRecorderIndex + 1}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(streamer_->StartStream(bad));
        EXPECT_FALSE(streamer_->StopStream(bad, true));
        EXPECT_FALSE(streamer_->PauseStream(bad));
        EXPECT_FALSE(streamer_->ResumeStream(bad));
        StreamSettings untouched;
        untouched.url = "kept";
        EXPECT_EQ(streamer_->GetStreamId(bad, &untouched), kNoEngineOutput);
        EXPECT_EQ(untouched.url, "kept");
        StreamStats stats;
        EXPECT_FALSE(streamer_->GetStreamStats(bad, stats));
        char buffer[8] = "kept";
        EXPECT_EQ(streamer_->GetStreamState(bad, buffer, sizeof buffer), 0);
        EXPECT_STREQ(buffer, "kept");
        EXPECT_EQ(streamer_->GetStreamFlags(bad), 0u);
        EXPECT_FALSE(streamer_->IsAutoRestart(bad));
        streamer_->SetStreamState(bad, kStreamClosed, "changed");
    }
    // The recorder index is no target for the target-only operations.
    EXPECT_FALSE(streamer_->StartStream(kRecorderIndex));
    EXPECT_FALSE(streamer_->StopStream(kRecorderIndex, true));
    EXPECT_EQ(streamer_->GetStreamCount(), 1);
    char buffer[16];
    EXPECT_EQ(streamer_->GetStreamState(0, buffer, sizeof buffer), kStreamLive);
    EXPECT_STREQ(buffer, "live");
    EXPECT_EQ(CountLines("Destroying streamer"), 0);
}

TEST_F(Streamer, StatusTextIsCutToTheBufferOnACharacterBoundary) {
    const struct {
        const char* text;
        size_t length;
        const char* shown;
    } cases[] = {
        {"Connection refused!!", 8, "Connecti"},  // 20 characters into 8: the first 7
        {"short", 8, "short"},
        {"abc", 1, ""},
        {"\xC3\xA9\xC3\xA9\xC3\xA9", 4, "\xC3\xA9"},  // never half a character
    };
    AddFileTarget("a.mp4");
    for (const auto& c : cases) {
        streamer_->SetStreamState(0, kStreamError, c.text);
        char buffer[32];
        std::memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(streamer_->GetStreamState(0, buffer, c.length), kStreamError);
        EXPECT_EQ(std::string(buffer), std::string(c.shown).substr(0, c.length - 1)) << c.text;
    }
    // No text given: the last one stays.
    streamer_->SetStreamState(0, kStreamLive, nullptr);
    char buffer[32];
    streamer_->GetStreamState(0, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "\xC3\xA9\xC3\xA9\xC3\xA9");
}

TEST_F(Streamer, PauseOnlyALiveTargetButAlwaysTheRecorder) {
    AddFileTarget("a.mp4");
    streamer_->SetStreamState(0, kStreamConnecting, nullptr);
    EXPECT_FALSE(streamer_->PauseStream(0));
    EXPECT_EQ(streamer_->GetStreamState(0, nullptr, 0), kStreamConnecting);
    EXPECT_FALSE(streamer_->ResumeStream(0));
    EXPECT_EQ(CountLinesStartingWith("Pausing stream"), 0);

    streamer_->SetStreamState(0, kStreamLive, nullptr);
    streamer_->PauseStream(0);  // no engine output to stop: the answer is false, the state moves
    EXPECT_EQ(streamer_->GetStreamState(0, nullptr, 0), kStreamPaused);
    streamer_->ResumeStream(0);
    EXPECT_EQ(streamer_->GetStreamState(0, nullptr, 0), kStreamLive);
    EXPECT_EQ(CountLines("Pausing stream 0: " + bcast::MaskStreamUrl(folder_.File("a.mp4"))), 1);

    EXPECT_EQ(streamer_->GetStreamState(kRecorderIndex, nullptr, 0), kStreamClosed);
    streamer_->PauseStream(kRecorderIndex);
    EXPECT_EQ(streamer_->GetStreamState(kRecorderIndex, nullptr, 0), kStreamPaused);
    streamer_->ResumeStream(kRecorderIndex);
    EXPECT_EQ(streamer_->GetStreamState(kRecorderIndex, nullptr, 0), kStreamLive);
    EXPECT_FALSE(streamer_->ResumeStream(kRecorderIndex));
    EXPECT_EQ(CountLines("Pausing file recorder"), 1);
    EXPECT_EQ(CountLines("Resuming file recorder"), 1);
}

TEST_F(Streamer, ClosingTheLastOutputStopsTheEngineButRestartPendingDoesNot) {
    ASSERT_TRUE(streamer_->StartStream(AddFileTarget("a.mp4")));
    ASSERT_TRUE(streamer_->StartStream(AddFileTarget("b.mp4")));
    const int32_t idA = streamer_->GetStreamId(0, nullptr);
    EXPECT_GT(idA, 0);
    EXPECT_EQ(streamer_->GetStreamId(1, nullptr), idA + 1);
    EXPECT_EQ(streamer_->GetStreamState(0, nullptr, 0), kStreamConnecting);
    EXPECT_EQ(streamer_->GetOutputCount(), 2);
    EXPECT_TRUE(streamer_->IsAnyStreamActive());

    streamer_->SetStreamState(0, kStreamClosed, nullptr);  // b still has its output
    EXPECT_EQ(streamer_->GetStreamId(0, nullptr), kNoEngineOutput);
    streamer_->SetStreamState(1, kStreamRestartPending, nullptr);  // the last output, but 7
    EXPECT_EQ(streamer_->GetStreamId(1, nullptr), kNoEngineOutput);
    EXPECT_EQ(CountLines("Destroying streamer"), 0);
    EXPECT_EQ(streamer_->GetOutputCount(), 2);

    streamer_->SetStreamState(0, kStreamClosed, nullptr);
    EXPECT_EQ(CountLines("Destroying streamer"), 1);
    EXPECT_EQ(streamer_->GetOutputCount(), 0);
}

TEST_F(Streamer, StartingAStartedTargetAgainDoesNothing) {
    const int32_t index = AddFileTarget("a.mp4");
    ASSERT_TRUE(streamer_->StartStream(index));
    const int32_t id = streamer_->GetStreamId(index, nullptr);
    EXPECT_FALSE(streamer_->StartStream(index));
    EXPECT_EQ(streamer_->GetStreamId(index, nullptr), id);
    EXPECT_EQ(CountLinesStartingWith("Starting stream 0: "), 1);
    EXPECT_EQ(CountLines("Stream 0 has id=" + std::to_string(id)), 1);
    EXPECT_EQ(streamer_->GetOutputCount(), 1);
}

TEST_F(Streamer, RefusedOpensLeaveTheErrorStateWithoutAnOutput) {
    bcast::EngineSetReady(false);
    const int32_t index = AddFileTarget("a.mp4", 0);
    streamer_->SetStreamState(index, kStreamClosed, nullptr);
    EXPECT_FALSE(streamer_->StartStream(index));
    EXPECT_EQ(streamer_->GetStreamState(index, nullptr, 0), kStreamError);
    EXPECT_EQ(streamer_->GetStreamId(index, nullptr), kNoEngineOutput);
    EXPECT_EQ(streamer_->GetStreamFlags(index), kTargetStarted | kTargetAutoRestart);
    EXPECT_EQ(CountLines("Error starting stream 0: " + bcast::MaskStreamUrl(folder_.File("a.mp4"))), 1);

    const StreamSettings recording = kvtest::Settings(folder_.File("rec.mp4").c_str());
    EXPECT_FALSE(streamer_->StartFileRecorder(recording));
    EXPECT_FALSE(streamer_->IsRecording());
    EXPECT_EQ(streamer_->GetStreamState(kRecorderIndex, nullptr, 0), kStreamError);
    EXPECT_EQ(CountLines("Starting file recorder: " + folder_.File("rec.mp4")), 1);
    EXPECT_EQ(CountLines("Couldn't start file recorder"), 1);
    bcast::EngineSetReady(true);
}

TEST_F(Streamer, ExceptionOutOfAnOpenIsLoggedWithTheKeyMasked) {
    bcast::SetRestreamHooks({.bootstrap = []() -> bool { throw std::runtime_error("backend gone"); }});
    streamer_->SetRestreamMode(true);
    EXPECT_TRUE(bcast::EngineRestreamMode());
    const char* url = "rtmp://user:secret@127.0.0.1:1/app/streamkey";
    const int32_t index = streamer_->AddStream(kvtest::Settings(url), kTargetStarted);
    EXPECT_FALSE(streamer_->StartStream(index));
    EXPECT_EQ(streamer_->GetStreamState(index, nullptr, 0), kStreamError);
    EXPECT_EQ(streamer_->GetStreamId(index, nullptr), kNoEngineOutput);
    const std::string masked = bcast::MaskStreamUrl(url);
    EXPECT_EQ(CountLines("Starting stream 0: " + masked), 1);
    EXPECT_EQ(CountLines("Error starting stream \"" + masked + "\": backend gone"), 1);
    for (const auto& line : LogLines()) {
        EXPECT_EQ(line.find("secret"), std::string::npos) << line;
        EXPECT_EQ(line.find("streamkey"), std::string::npos) << line;
    }
    streamer_->SetRestreamMode(false);
    bcast::SetRestreamHooks(bcast::RestreamModeHooks());
}

TEST_F(Streamer, AudioBlocksAreStampedFromTheirCountAndDroppedWhileNothingWrites) {
    const std::vector<uint8_t> block(4096, 1);
    const int64_t expected[] = {23, 46, 69, 92};
    for (int64_t stamp : expected) {
        EXPECT_EQ(streamer_->PushAudio(block.data(), block.size(), 999), 0);
        EXPECT_EQ(streamer_->AudioClockMs(), stamp);
    }
    for (int k = 5; k <= 44; ++k) streamer_->PushAudio(block.data(), block.size(), 0);
    EXPECT_EQ(streamer_->AudioClockMs(), 1021);  // trunc(44 x 23.2199...)

    // Starting all streams restarts the audio clock and starts only the targets meant to run.
    bcast::EngineSetReady(false);
    AddFileTarget("a.mp4", 0);
    AddFileTarget("b.mp4", kTargetStarted);
    EXPECT_TRUE(streamer_->StartAllStreams());
    EXPECT_EQ(streamer_->AudioClockMs(), 0);
    EXPECT_EQ(streamer_->GetStreamState(0, nullptr, 0), kStreamClosed);
    EXPECT_EQ(streamer_->GetStreamState(1, nullptr, 0), kStreamError);
    bcast::EngineSetReady(true);
}

TEST_F(Streamer, PacingRunsWhileAStreamIsActiveAndEndsPromptlyFromEveryWait) {
    // A restart-pending target counts as active, so the pacing thread runs without any output.
    AddRestartPendingTarget();
    ASSERT_TRUE(kvtest::WaitUntil([&] { return CountLines("Streaming started") == 1; }, std::chrono::milliseconds(5000)));
    ASSERT_TRUE(kvtest::WaitUntil([&] { return lastFrameStamp_.load() != 0; }, std::chrono::milliseconds(5000)));
    EXPECT_LE(lastFrameStamp_.load(), platform::sys::MonotonicNs());
    // Back to idle passes, then active again: a new period.
    streamer_->SetStreamState(0, kStreamClosed, nullptr);
    EXPECT_FALSE(streamer_->IsAnyStreamActive());
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    streamer_->SetStreamState(0, kStreamRestartPending, nullptr);
    ASSERT_TRUE(kvtest::WaitUntil([&] { return CountLines("Streaming started") == 2; }, std::chrono::milliseconds(5000)));
    // At one frame per second the thread is inside a long wait when it is asked to stop.
    streamer_->SetFormat({1280, 720, 100, 100, 2, 16, 44100}, nullptr);
    streamer_->SetStreamState(0, kStreamClosed, nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    streamer_->SetStreamState(0, kStreamRestartPending, nullptr);
    ASSERT_TRUE(kvtest::WaitUntil([&] { return CountLines("Streaming started") == 3; }, std::chrono::milliseconds(5000)));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // The pacing thread ends within a slice; the rest is the outputs closing.
    EXPECT_LT(DestroyMs(), 1400);
    EXPECT_EQ(CountLinesStartingWith("Thread \"Streamer pacing\" did not end"), 0);
    const auto lines = LogLines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[lines.size() - 3].rfind("Streamed audio duration: ", 0), 0u);
    EXPECT_EQ(lines[lines.size() - 2], "Streamed video duration: 1 secs");  // frame 0 of the last period, 1000 ms
    EXPECT_EQ(lines.back(), "Streaming finished");
}

TEST_F(Streamer, IdleStreamerEndsPromptly) {
    EXPECT_LT(DestroyMs(), 1400);
    EXPECT_EQ(CountLines("Streaming started"), 0);
    EXPECT_EQ(CountLines("Streaming finished"), 1);
}

TEST_F(Streamer, PictureWithoutSizeShowsOneBoxAndNeverPaces) {
    platform::ui::ScriptedMessageBox boxes;
    for (StreamFormat format : {StreamFormat{0, 720, 2500, 100, 2, 16, 44100},
                                StreamFormat{1280, 0, 2500, 100, 2, 16, 44100}}) {
        const size_t before = boxes.Boxes().size();
        {
            bcast::StreamerSetup setup;
            setup.format = format;
            bcast::CFFStreamer streamer(setup);
            ASSERT_TRUE(kvtest::WaitUntil([&] { return boxes.Boxes().size() == before + 1; }, std::chrono::milliseconds(5000)));
            streamer.AddStream(kvtest::Settings("rtmp://127.0.0.1:1/app/key"), kTargetStarted);
            streamer.SetStreamState(0, kStreamRestartPending, nullptr);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        const auto shown = boxes.Boxes();
        ASSERT_EQ(shown.size(), before + 1);
        EXPECT_EQ(shown.back().text, "Stream initialization failed");
        EXPECT_EQ(shown.back().caption, "Kestrava");
        EXPECT_EQ(shown.back().type, platform::ui::MB_ICONERROR);
        EXPECT_EQ(shown.back().owner, platform::ui::kNoWindow);
        EXPECT_TRUE(shown.back().async);
    }
    EXPECT_EQ(CountLines("Streaming started"), 0);
    EXPECT_EQ(CountLines("Streaming finished"), 0);
}

TEST(StreamerFrame, SameSizeFramesReuseTheBufferAndAnotherSizeReplacesIt) {
    bcast::StreamerCore core(platform::sys::SystemClock::Instance(), nullptr, kvtest::Format());
    const std::vector<uint8_t> first(12, 1), second(12, 2), smaller(6, 3);
    core.KeepFrame(first.data(), first.size());
    const uint8_t* buffer = core.frame->data();
    core.KeepFrame(second.data(), second.size());
    EXPECT_EQ(core.frame->data(), buffer);
    EXPECT_EQ(*core.frame, second);
    core.KeepFrame(smaller.data(), smaller.size());
    EXPECT_EQ(*core.frame, smaller);
    core.KeepFrame(nullptr, 9);  // no pixels: a zeroed frame of the new size
    EXPECT_EQ(*core.frame, std::vector<uint8_t>(9, 0));
}

// The encoders read a handed-off frame without a copy of their own: while one holds it, the next
// frame goes to a new buffer and the held bytes stay as they were.
TEST(StreamerFrame, FrameHeldByAnEncoderIsReplacedNeverWritten) {
    bcast::StreamerCore core(platform::sys::SystemClock::Instance(), nullptr, kvtest::Format());
    const std::vector<uint8_t> first(12, 1), second(12, 2), third(12, 3);
    core.KeepFrame(first.data(), first.size());
    std::shared_ptr<const std::vector<uint8_t>> held = core.frame;
    core.KeepFrame(second.data(), second.size());
    EXPECT_EQ(*held, first);
    EXPECT_EQ(*core.frame, second);
    EXPECT_NE(core.frame.get(), held.get());
    // Let go, the buffer is the streamer's own again.
    held.reset();
    const uint8_t* buffer = core.frame->data();
    core.KeepFrame(third.data(), third.size());
    EXPECT_EQ(core.frame->data(), buffer);
    EXPECT_EQ(*core.frame, third);
    // A frame without pixels keeps the held bytes too.
    held = core.frame;
    core.KeepFrame(nullptr, 12);
    EXPECT_EQ(*held, third);
    core.KeepFrame(nullptr, 6);
    EXPECT_EQ(*held, third);
    EXPECT_EQ(*core.frame, std::vector<uint8_t>(6, 0));
}

// A steady stream allocates no frame buffers: a frame the encoders have let go of takes a later
// frame, and no more buffers than kSpareFrames are kept however many the encoders held at once.
TEST(StreamerFrame, FramesTheEncodersLetGoAreReusedAndTheSparesStayFew) {
    bcast::StreamerCore core(platform::sys::SystemClock::Instance(), nullptr, kvtest::Format());
    auto bytes = [](uint8_t value) { return std::vector<uint8_t>(12, value); };
    core.KeepFrame(bytes(1).data(), 12);
    std::shared_ptr<const std::vector<uint8_t>> held = core.frame;
    core.KeepFrame(bytes(2).data(), 12);
    const std::weak_ptr<const std::vector<uint8_t>> first = held;
    const uint8_t* firstBytes = held->data();
    held = core.frame;  // the encoders move on to frame 2
    EXPECT_FALSE(first.expired());
    core.KeepFrame(bytes(3).data(), 12);
    EXPECT_EQ(core.frame->data(), firstBytes);
    EXPECT_EQ(*core.frame, bytes(3));
    EXPECT_EQ(*held, bytes(2));

    // The encoders fall behind by ten frames, then catch up.
    std::vector<std::shared_ptr<const std::vector<uint8_t>>> lagging;
    for (uint8_t i = 0; i < 10; ++i) {
        lagging.push_back(core.frame);
        core.KeepFrame(bytes(10 + i).data(), 12);
    }
    for (size_t i = 0; i < lagging.size(); ++i) EXPECT_EQ(lagging[i]->front(), i == 0 ? 3 : 9 + i) << i;
    lagging.clear();
    held.reset();
    EXPECT_LE(core.spareFrames.size(), bcast::StreamerCore::kSpareFrames);
    // Another size takes none of the spares.
    held = core.frame;
    core.KeepFrame(std::vector<uint8_t>(24, 7).data(), 24);
    EXPECT_EQ(*core.frame, std::vector<uint8_t>(24, 7));
    held = core.frame;
    core.KeepFrame(std::vector<uint8_t>(24, 8).data(), 24);
    EXPECT_EQ(*core.frame, std::vector<uint8_t>(24, 8));
    EXPECT_EQ(*held, std::vector<uint8_t>(24, 7));
    for (const auto& spare : core.spareFrames) EXPECT_EQ(spare->size(), 24u);
}

// A kept frame carries the time it was composed; a time that cannot be one (ahead of the clock,
// over a second old, none) counts as the moment it was kept. Taken again without a new frame,
// the same picture stands for the moment it is taken.
TEST(StreamerFrame, KeptFramesCarryTheirCompositionTimeOnce) {
    platform::sys::ManualClock clock(100 * 1000000000LL);
    bcast::StreamerCore core(clock, nullptr, kvtest::Format());
    const std::vector<uint8_t> pixels(12, 1);
    const int64_t now = clock.Ns();
    struct Case {
        int64_t composedNs;
        int64_t expected;
    } cases[] = {
        {now - 12000000, now - 12000000},
        {now, now},
        {now - 999000000, now - 999000000},
        {now - 1000000000, now},  // too old
        {now + 1000000, now},     // ahead of the clock
        {0, now},
    };
    for (const Case& c : cases) {
        core.KeepFrame(pixels.data(), pixels.size(), c.composedNs);
        EXPECT_TRUE(core.frameKept.Wait(0)) << c.composedNs;
        EXPECT_EQ(core.TakeFrame(now + 5).composedNs, c.expected) << c.composedNs;
        EXPECT_EQ(core.TakeFrame(now + 7).composedNs, now + 7) << c.composedNs;
    }
}

TEST(StreamerRestream, FormatHandsTheRestreamSettingsOnlyInRestreamMode) {
    bcast::CFFStreamer streamer;
    StreamSettings restream = kvtest::Settings("https://backend.test/get_api_url?user=");
    bcast::SetRestreamDefaultAddress("https://default.test/get_api_url?user=");

    streamer.SetRestreamMode(false);
    streamer.SetFormat(kvtest::Format(), &restream);
    EXPECT_FALSE(bcast::RestreamSettingsPresent());
    EXPECT_EQ(bcast::RestreamBaseAddress(), "https://default.test/get_api_url?user=");

    streamer.SetRestreamMode(true);
    streamer.SetFormat(kvtest::Format(), &restream);
    EXPECT_TRUE(bcast::RestreamSettingsPresent());
    EXPECT_EQ(bcast::RestreamSettingsCopy().videoCodec, "libx264");
    EXPECT_EQ(bcast::RestreamBaseAddress(), "https://backend.test/get_api_url?user=");

    restream.url = "";
    streamer.SetFormat(kvtest::Format(), &restream);
    EXPECT_TRUE(bcast::RestreamSettingsPresent());
    EXPECT_EQ(bcast::RestreamBaseAddress(), "https://default.test/get_api_url?user=");

    streamer.SetFormat(kvtest::Format(), nullptr);
    EXPECT_FALSE(bcast::RestreamSettingsPresent());
    EXPECT_FALSE(bcast::RestreamSessionOpen(nullptr));
    streamer.SetRestreamMode(false);
}

}  // namespace
