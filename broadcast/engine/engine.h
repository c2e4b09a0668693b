#pragma once
// The encode-once engine: process-wide entry points that turn composed frames and mixed audio
// blocks into any number of outputs, encoding each distinct encoder configuration only once.
// Callable from any thread.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "broadcast/stream_records.h"

namespace bcast {

inline constexpr size_t kServerSlots = 16;

// The streamer's status callback: (event kind, event, context), called on engine threads.
using EngineStatusCallback = void (*)(int32_t kind, const StreamStatusEvent& event, void* context);
void EngineSetStatusCallback(EngineStatusCallback callback, void* context);

int EngineInit();
void EngineSetFormat(const StreamFormat& format);
void EngineSetRestreamMode(bool on);
bool EngineRestreamMode();

// The new output's id (at least 1), or a negative value: -2 not ready, -1 otherwise.
int32_t EngineOpenOutput(const StreamSettings& settings);
void EngineRemoveOutput(int32_t id);
bool EngineSetOutputWriting(int32_t id, bool on);
// 100 when no output writes yet (the frame is dropped), 0 when the copy failed, else -1.
int EnginePushVideo(const uint8_t* pixels, size_t byteCount, int64_t stampMs);
// As EnginePushVideo, without a copy: the frame is shared with the encoders, so its owner must
// replace it rather than change it while it is held elsewhere.
int EnginePushSharedVideo(std::shared_ptr<const std::vector<uint8_t>> frame, int64_t stampMs);
// Takes ownership of `block` (allocated with malloc); always -1.
int EngineQueueData(char kind, uint8_t* block, size_t byteCount, int64_t stampMs);
int EngineGetActiveOutputs();
// The most pictures waiting for one video encoder (at most server::kMaxQueuedPictures, where the
// oldest is dropped): a producer that must not lose any (feeding faster than real time) waits
// while this is at the bound.
size_t EngineWaitingPictures();
bool EngineGetOutputStats(int32_t id, StreamStats& stats);
int EngineCountOutputs();
void EngineStopAll();
// EngineStopAll, then waits up to boundMs for every encoder and mux thread to end (an output
// still writes what it has queued and closes, within 2 s). Threads still running then are
// logged and detached. True when all ended. For the streamer's shut-down; call it without
// holding a lock that the status callback takes.
bool EngineJoinThreads(uint32_t boundMs);
int64_t EngineClockMs();
int32_t EngineNextOutputId();
// 1 for "rtmp..." (any case), 2 for "ws://" or "wss://" (any case), else 0.
int ClassifyOutputUrl(const char* url);

// The ready flag; the restream bootstrap stores its result in it.
bool EngineReady();
void EngineSetReady(bool ready);

}  // namespace bcast
