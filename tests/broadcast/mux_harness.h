#pragma once
// The engine with its real mux threads, as the output tests drive it: opens outputs, feeds
// synthetic frames and a sine at 30 frames per second, and records the status events.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "broadcast/engine/engine.h"
#include "broadcast/engine/engine_hooks.h"
#include "broadcast/engine/mux_destination.h"
#include "broadcast/engine/mux_thread.h"
#include "broadcast/engine/server.h"
#include "tests/broadcast/engine_settings.h"
#include "tests/broadcast/media_fixtures.h"
#include "tests/tools/wait_for.h"

namespace kvtest {

class MuxHarness : public ::testing::Test {
protected:
    struct Event {
        int32_t kind;
        int32_t id;
        int32_t code;
        std::string text;
    };

    void SetUp() override {
        bcast::EngineSetFormat(Format());
        bcast::EngineSetRestreamMode(false);
        bcast::SetMuxThreadStarter(&bcast::StartMuxThread);
        bcast::SetOutputCaFile("");
        bcast::EngineSetStatusCallback(&MuxHarness::OnStatus, this);
    }
    void TearDown() override {
        // Every engine thread must be gone before the next test starts.
        EXPECT_TRUE(bcast::EngineJoinThreads(10000));
        for (int32_t id : opened_) EXPECT_TRUE(HasEvent(4, id, 6, "")) << "output " << id;
        bcast::EngineSetStatusCallback(nullptr, nullptr);
        bcast::SetOutputCaFile("");
    }

    using VideoOptions = std::initializer_list<std::pair<const char*, const char*>>;
    int32_t Open(const std::string& url, const std::string& formatName = "",
                 VideoOptions videoOptions = {{"preset", "ultrafast"}, {"b", "500K"}}) {
        StreamSettings settings = Settings(url.c_str(), videoOptions);
        if (!formatName.empty()) settings.formatName = formatName;
        const int32_t id = bcast::EngineOpenOutput(settings);
        if (id > 0) opened_.insert(id);
        return id;
    }

    // Frames first .. first + count - 1 with their audio, stamped as the streamer stamps them.
    // Frames (with sound) faster than real time; each waits until the encoders have room, so that
    // none is dropped however slowly they run.
    void Feed(int first, int count) {
        for (int i = first; i < first + count; ++i) {
            const int64_t stamp = i * 100 / 3;
            PushFrame(i, stamp);
            QueueAudio(i, stamp);
        }
    }
    void FeedVideo(int first, int count) {
        for (int i = first; i < first + count; ++i) PushFrame(i, i * 100 / 3);
    }
    void PushFrame(int number, int64_t stamp) {
        EXPECT_TRUE(kvtest::WaitUntil([] { return bcast::EngineWaitingPictures() < bcast::server::kMaxQueuedPictures; },
                                      std::chrono::seconds(10)));
        const auto frame = MakeFrame(kWidth, kHeight, number);
        bcast::EnginePushVideo(frame.data(), frame.size(), stamp);
    }
    void QueueAudio(int frame, int64_t stamp) {
        const auto block = MakeSineBlock(static_cast<int64_t>(frame) * 1470, 1470, 1000.0, 44100);
        auto* copy = static_cast<uint8_t*>(std::malloc(block.size()));
        std::memcpy(copy, block.data(), block.size());
        bcast::EngineQueueData('a', copy, block.size(), stamp);
    }

    bool WaitState(int32_t id, int32_t state, int timeoutMs) {
        return kvtest::WaitUntil([&] { return HasEvent(4, id, state, ""); }, std::chrono::milliseconds(timeoutMs));
    }
    bool WaitError(int32_t id, const std::string& text, int timeoutMs) {
        return kvtest::WaitUntil([&] { return HasEvent(3, id, 7, text); }, std::chrono::milliseconds(timeoutMs));
    }
    bool HasEvent(int32_t kind, int32_t id, int32_t code, const std::string& text) {
        std::lock_guard<std::mutex> guard(lock_);
        for (const Event& e : events_)
            if (e.kind == kind && e.id == id && e.code == code && (kind == 4 || e.text == text)) return true;
        return false;
    }
    std::vector<Event> Events() {
        std::lock_guard<std::mutex> guard(lock_);
        return events_;
    }
private:
    static void OnStatus(int32_t kind, const StreamStatusEvent& event, void* context) {
        auto* self = static_cast<MuxHarness*>(context);
        std::lock_guard<std::mutex> guard(self->lock_);
        self->events_.push_back({kind, event.outputId, event.code, event.text ? event.text : ""});
    }

    std::mutex lock_;
    std::vector<Event> events_;
    std::set<int32_t> opened_;
};

}  // namespace kvtest
