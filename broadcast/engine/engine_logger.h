#pragma once
// The engine's own levelled logger. Messages at or above the threshold (4) are written to the
// console (when there is one) and handed, with the output id and code they concern, to the one
// status receiver; lower levels cost nothing but the level test.
#include <cstdarg>
#include <cstdint>

namespace bcast {

// Receives every status event of the engine: kind (1 log, 2 warning, 3 error, 4 state), the
// output id (-1 for none), the code, and the text (null for state events; valid during the call).
using EngineStatusSink = void (*)(int kind, int32_t id, int32_t code, const char* text,
                                  void* context);

void SetEngineStatusSink(EngineStatusSink sink, void* context);

class EngineLogger {
public:
    static constexpr int kThreshold = 4;
    void Write(int32_t id, int32_t code, int level, const char* format, va_list args);
};

EngineLogger& GetEngineLogger();

void EngineTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));
void EngineTraceOutput(int32_t id, int32_t code, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
void EngineInfo(const char* format, ...) __attribute__((format(printf, 1, 2)));
void EngineWarnOutput(int32_t id, const char* format, ...) __attribute__((format(printf, 2, 3)));
void EngineError(const char* format, ...) __attribute__((format(printf, 1, 2)));
void EngineErrorOutput(int32_t id, int32_t code, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// A state event (kind 4) for an output (-1: an encoder thread); the state is an OutputState
// (broadcast/stream_records.h). Not subject to the threshold.
void EngineReportState(int32_t id, int32_t state);

}  // namespace bcast
