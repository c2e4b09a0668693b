#pragma once
// A packet-capturing test output: stands in for the mux thread of every output the engine opens.
// It marks the output as writing at once (as a muxer does after its header) and lets the test
// drain the output's queues.
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "broadcast/engine/engine.h"
#include "broadcast/engine/engine_hooks.h"
#include "broadcast/engine/server.h"
#include "broadcast/engine/srvmux.h"
#include "platform/sys/clock.h"
#include "tests/tools/wait_for.h"

namespace kvtest {

class CapturingOutputs {
public:
    struct Opened {
        std::shared_ptr<bcast::server> configuration;
        std::shared_ptr<bcast::srvmux> output;
        std::vector<std::unique_ptr<bcast::packet_t>> audio;
        std::vector<std::unique_ptr<bcast::packet_t>> video;
    };

    explicit CapturingOutputs(bool startWriting = true) {
        bcast::SetMuxThreadStarter([this, startWriting](std::shared_ptr<bcast::server> configuration,
                                                        int32_t id) {
            auto output = configuration->ServerFindOutput(id);
            if (startWriting) output->MarkWritingStarted(platform::sys::GetTickCount());
            std::lock_guard<std::mutex> guard(lock_);
            opened_[id].configuration = std::move(configuration);
            opened_[id].output = std::move(output);
        });
    }
    // As a mux thread does when it ends: the outputs leave their configurations.
    ~CapturingOutputs() {
        bcast::SetMuxThreadStarter(nullptr);
        std::lock_guard<std::mutex> guard(lock_);
        for (auto& [id, opened] : opened_) opened.configuration->ServerRemoveOutput(id);
    }

    Opened& Get(int32_t id) {
        std::lock_guard<std::mutex> guard(lock_);
        return opened_.at(id);
    }
    size_t Count() {
        std::lock_guard<std::mutex> guard(lock_);
        return opened_.size();
    }

    // Drains the output's queues until it holds at least the given packet counts (or time-out).
    bool WaitFor(int32_t id, size_t video, size_t audio, int timeoutMs = 5000) {
        Opened& opened = Get(id);
        return WaitUntil([&] {
            while (auto packet = opened.output->TakeFront('v')) opened.video.push_back(std::move(packet));
            while (auto packet = opened.output->TakeFront('a')) opened.audio.push_back(std::move(packet));
            return opened.video.size() >= video && opened.audio.size() >= audio;
        }, std::chrono::milliseconds(timeoutMs));
    }

private:
    std::mutex lock_;
    std::map<int32_t, Opened> opened_;
};

}  // namespace kvtest
