/*
 * Formats the engine's log lines, prints them when standard output is a terminal, and passes those
 * above trace level to a single status sink as events. The variadic helpers fix the id, code and
 * level and go through one logger, while state reports go straight to the sink. One lock puts the
 * lines in order and another guards the sink and its context, which are replaced as a pair.
 */
#include "broadcast/engine/engine_logger.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>

#include "broadcast/stream_records.h"
#include "platform/sys/format.h"
#include "platform/sys/process_wide.h"

namespace bcast {
namespace {

struct SinkSlot {
    std::mutex lock;
    EngineStatusSink sink = nullptr;
    void* context = nullptr;
};

SinkSlot& Slot() {
    // Read by every status event, also those of a detached engine thread at exit.
    static platform::sys::NeverDestroyed<SinkSlot> slot;
    return *slot;
}

std::mutex& LoggerLock() {
    // Taken by every log line, also those of a detached engine thread at exit.
    static platform::sys::NeverDestroyed<std::mutex> lock;
    return *lock;
}

void RaiseStatus(int kind, int32_t id, int32_t code, const char* text) {
    EngineStatusSink sink;
    void* context;
    {
        // Held only for the copy, so a sink may install another one while it is being called.
        std::lock_guard<std::mutex> guard(Slot().lock);
        sink = Slot().sink;
        context = Slot().context;
    }
    if (sink) sink(kind, id, code, text, context);
}

int KindOfLevel(int level) {
    if (level == 2) return kEventLog;
    if (level == 3) return kEventWarning;
    if (level == 4 || level == 5) return kEventError;
    return kEventNone;
}

}  // namespace

void SetEngineStatusSink(EngineStatusSink sink, void* context) {
    std::lock_guard<std::mutex> guard(Slot().lock);
    Slot().sink = sink;
    Slot().context = context;
}

EngineLogger& GetEngineLogger() {
    // Writes every log line, also those of a detached engine thread at exit.
    static platform::sys::NeverDestroyed<EngineLogger> logger;
    return *logger;
}

void EngineLogger::Write(int32_t id, int32_t code, int level, const char* format, va_list args) {
    if (!format || level < kThreshold) return;
    // Held to the end of the function, the sink call included, so events arrive in the order of
    // their lines. A sink must not log at or above the threshold on the same thread, because this
    // mutex is not recursive.
    std::lock_guard<std::mutex> guard(LoggerLock());
    std::string text = platform::sys::FormatV(format, args);
    // Drops a single trailing newline, since the print below adds its own and events carry none:
    // "done\n" becomes "done".
    if (!text.empty() && text.back() == '\n') text.pop_back();
    if (isatty(STDOUT_FILENO)) {
        const long long nowMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::system_clock::now().time_since_epoch())
                                    .count();
        std::fprintf(stdout, "%lld %s\n", nowMs, text.c_str());
        std::fflush(stdout);
    }
    // Level 1 is trace output: it can reach the terminal but never becomes an event.
    if (level != 1) RaiseStatus(KindOfLevel(level), id, code, text.c_str());
}

// The macro reads the enclosing function's parameter named format, and its return leaves that
// function. Lines below the threshold end there, before the argument list is opened or the logger
// lock is taken.
#define KV_ENGINE_LOG(id, code, level)                                 \
    do {                                                               \
        if ((level) < EngineLogger::kThreshold) return;                \
        va_list args;                                                  \
        va_start(args, format);                                        \
        GetEngineLogger().Write((id), (code), (level), format, args);  \
        va_end(args);                                                  \
    } while (0)

void EngineTrace(const char* format, ...) { KV_ENGINE_LOG(-1, 0, 1); }
void EngineTraceOutput(int32_t id, int32_t code, const char* format, ...) {
    KV_ENGINE_LOG(id, code, 1);
}
void EngineInfo(const char* format, ...) { KV_ENGINE_LOG(-1, 0, 2); }
void EngineWarnOutput(int32_t id, const char* format, ...) { KV_ENGINE_LOG(id, 0, 3); }
void EngineError(const char* format, ...) { KV_ENGINE_LOG(-1, 0, 4); }
void EngineErrorOutput(int32_t id, int32_t code, const char* format, ...) {
    KV_ENGINE_LOG(id, code, 4);
}

#undef KV_ENGINE_LOG

// Carries the state in the code field with a null text, which a sink must accept. It takes neither
// the logger lock nor the level threshold into account, so it is raised even when log lines are
// filtered.
void EngineReportState(int32_t id, int32_t state) { RaiseStatus(kEventState, id, state, nullptr); }

}  // namespace bcast
