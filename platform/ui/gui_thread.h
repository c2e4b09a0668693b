#pragma once
// The one GUI thread: it owns the QApplication for the life of the window system. It starts on
// first need (a splash, a message box, the main window) and stops when the view stops.
#include <cstdint>
#include <functional>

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
// Runs fn on the GUI thread (at once when called there) and waits up to timeoutMs for it. False
// when the thread does not run, stops before fn ran, or the wait timed out: fn may then still run
// later, so it must own what it touches.
bool RunOnGuiThread(std::function<void()> fn, uint32_t timeoutMs = kWaitForever);
// Queues fn for the GUI thread without waiting; false when the thread does not run.
bool PostToGuiThread(std::function<void()> fn);

}  // namespace platform::ui
