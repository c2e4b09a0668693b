/*
 * Stands in for the broadcast engine without sending anything: calls change plain structs in a
 * vector or append to a log that tests read back. A stream's index is its position in `targets`,
 * and Find is where an index becomes a target for the start, stop, state, flag and id methods. A
 * started stream gets an output id and stays connecting until SetStreamState moves it on; a
 * stopped one keeps its id until it is set to closed. Nothing here locks, so a test that calls
 * from several threads has to order the accesses itself.
 */
#pragma once
// A broadcaster whose targets the test sets up directly: engine output id, state, flags and
// status text per stream, the recorder at bcast::kRecorderIndex, and the count of live engine
// outputs. States 5 and 7 clear the output id, as the real streamer does; every request that
// changes something is recorded. A start calls `onStart` first, where a test holds the caller.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "broadcast/streamer.h"

namespace kvtest {

class ScriptedStreamer final : public bcast::IStreamer {
public:
    struct Target {
        int32_t outputId = kNoEngineOutput;
        int32_t state = kStreamClosed;
        uint32_t flags = 0;
        std::string text;
        StreamSettings settings;  // as added
    };

    // Puts a target in place from the test's side, leaving `calls` and `added` alone so that they
    // hold only what the code under test asked for. The first call returns index 0, the next 1.
    int32_t Add(int32_t outputId, int32_t state, bool autoRestart = false) {
        targets.push_back({outputId, state, kTargetStarted | (autoRestart ? kTargetAutoRestart : 0u), "", {}});
        return static_cast<int32_t>(targets.size()) - 1;
    }

    bool SetFormat(const StreamFormat& f, const StreamSettings* restream) override {
        format = f;
        calls.push_back(restream ? "format restream" : "format");
        return true;
    }
    void SetStatusCallback(bcast::StreamStatusCallback, void*) override {}
    void SetUserValue(int32_t) override {}
    void SetVideoFrame(const uint8_t*, size_t, int64_t) override {}
    int PushAudio(const uint8_t*, size_t, int64_t) override { return 0; }
    int32_t AddStream(const StreamSettings& s, uint32_t flags) override {
        added.emplace_back(s, flags);
        targets.push_back({kNoEngineOutput, kStreamClosed, flags, "", s});
        return static_cast<int32_t>(targets.size()) - 1;
    }
    // The hook runs before the log entry, the lookup and the state change, so a caller held there
    // still shows the target as it was. Looking up afterwards also matters because a hook that
    // adds targets may move the vector's elements. An unknown index is logged, then refused.
    bool StartStream(int32_t index) override {
        if (onStart) onStart(index);
        calls.push_back("start " + std::to_string(index));
        Target* t = Find(index);
        if (!t) return false;
        // Each start takes a fresh id, 100 then 101, so a restarted stream can be told from its
        // earlier run.
        t->outputId = nextOutputId++;
        t->state = kStreamConnecting;
        return true;
    }
    // Even with `remove` the target stays in the vector, so the indices of the others don't shift;
    // only the log entry tells the two apart.
    bool StopStream(int32_t index, bool remove) override {
        calls.push_back("stop " + std::to_string(index) + (remove ? " remove" : ""));
        Target* t = Find(index);
        if (!t) return false;
        t->state = kStreamDisconnecting;
        return true;
    }
    bool PauseStream(int32_t) override { return true; }
    bool ResumeStream(int32_t) override { return true; }
    bool StartAllStreams() override {
        calls.push_back("start all");
        return true;
    }
    bool StopAllStreams() override { return true; }
    int32_t GetStreamCount() const override { return static_cast<int32_t>(targets.size()); }
    int32_t GetStreamId(int32_t index, StreamSettings* settings) const override {
        const Target* t = Find(index);
        if (t && settings) *settings = t->settings;
        return t ? t->outputId : kNoEngineOutput;
    }
    bool GetStreamStats(int32_t, StreamStats&) override { return false; }
    void SetStreamState(int32_t index, int32_t state, const char* text) override {
        Target* t = Find(index);
        if (!t) return;
        t->state = state;
        // A null text keeps the former status, while an empty string clears it.
        if (text) t->text = text;
        if (state == kStreamClosed || state == kStreamRestartPending) t->outputId = kNoEngineOutput;
    }
    int32_t GetStreamState(int32_t index, char* buffer, size_t length) const override {
        const Target* t = Find(index);
        // copy returns how many characters it wrote, which is where the terminator goes: "Busy"
        // into a buffer of 3 gives "Bu" and a terminator at position 2.
        if (t && buffer && length) buffer[t->text.copy(buffer, length - 1)] = '\0';
        return t ? t->state : 0;
    }
    uint32_t GetStreamFlags(int32_t index) const override {
        const Target* t = Find(index);
        return t ? t->flags : 0;
    }
    // A stream waiting to restart counts as active although its output id is gone. The recorder is
    // not looked at.
    bool IsAnyStreamActive() const override {
        for (const Target& t : targets)
            if (t.outputId != kNoEngineOutput || t.state == kStreamRestartPending) return true;
        return false;
    }
    bool StartFileRecorder(const StreamSettings&) override { return true; }
    bool StopFileRecorder() override { return true; }
    bool IsRecording() const override { return recording; }
    bool IsReady() const override { return ready; }
    bool IsAutoRestart(int32_t index) const override {
        return index != bcast::kRecorderIndex && (GetStreamFlags(index) & kTargetAutoRestart);
    }
    bool GetUserFlag() const override { return false; }
    void SetRestreamMode(bool on) override { calls.push_back(on ? "restream on" : "restream off"); }
    int GetOutputCount() const override { return outputCount; }

    std::vector<Target> targets;
    Target recorder;
    int outputCount = 1;
    bool recording = false;
    bool ready = true;
    std::function<void(int32_t index)> onStart;
    int32_t nextOutputId = 100;
    StreamFormat format;
    std::vector<std::pair<StreamSettings, uint32_t>> added;
    std::vector<std::string> calls;

private:
    // The recorder's index is tested before the range check, as it names no element of `targets`.
    // The pointer holds only until the next target is added.
    Target* Find(int32_t index) {
        if (index == bcast::kRecorderIndex) return &recorder;
        return index >= 0 && static_cast<size_t>(index) < targets.size() ? &targets[static_cast<size_t>(index)] : nullptr;
    }
    const Target* Find(int32_t index) const { return const_cast<ScriptedStreamer*>(this)->Find(index); }
};

}  // namespace kvtest
