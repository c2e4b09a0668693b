#pragma once
// The one GUI thread: it owns the QApplication for the life of the window system. It starts on
// first need (a splash, a message box, the main window) and stops when the view stops.
#include <cstdint>
#include <functional>
#include <source_location>

// Debug builds, and builds that define KV_CHECK_THREADS (the sanitizer build), check that code
// meant for the GUI thread runs there; release builds compile the check to nothing.
#if !defined(NDEBUG) || defined(KV_CHECK_THREADS)
#define KV_GUI_THREAD_CHECKS 1
#endif

namespace platform::ui {

inline constexpr uint32_t kWaitForever = 0xFFFFFFFFu;

// Starts the thread unless it runs; true when it runs. Whoever starts it stops it before the
// process exits: Qt cannot be torn down under a running GUI thread.
bool StartGuiThread();
// Ends every loop of the thread and waits up to timeoutMs; false when it did not end (it is then
// detached, never killed). Windows still open are destroyed without messages.
bool StopGuiThread(uint32_t timeoutMs);
bool IsGuiThreadRunning();
bool IsGuiThread();

// Writes "<function> runs off the GUI thread" to stderr and aborts the process.
[[noreturn]] void AbortOffGuiThread(const char* function);

// At the entry of a function that must run on the GUI thread: off it, aborts with the name of the
// function that called. The two builds' forms differ in their parameters, so a translation unit
// built with checks beside others built without them breaks no rule of one definition.
#ifdef KV_GUI_THREAD_CHECKS
inline void CheckOnGuiThread(std::source_location caller = std::source_location::current()) {
    if (!IsGuiThread()) AbortOffGuiThread(caller.function_name());
}
#else
inline void CheckOnGuiThread() {}
#endif
// Runs fn on the GUI thread (at once when called there) and waits up to timeoutMs for it. False
// when the thread does not run, stops before fn ran, or the wait timed out: fn may then still run
// later, so it must own what it touches.
bool RunOnGuiThread(std::function<void()> fn, uint32_t timeoutMs = kWaitForever);
// Queues fn for the GUI thread without waiting; false when the thread does not run.
bool PostToGuiThread(std::function<void()> fn);

}  // namespace platform::ui
