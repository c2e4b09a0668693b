#pragma once
// The two threads that make every picture: the frame clock ticks at the process-wide frame rate,
// and the canvas thread makes one pass per tick (or per 500 ms when the clock stalls). They
// start with the first canvas and stop when the last canvas is destroyed.
#include <cstdint>

namespace vcapture {

// The process-wide frame rate (30.0 at start); the clock reads it anew for every tick.
float FrameRate();
void StoreFrameRate(float rate);

// Starts both threads when they are not running (the first canvas, or the first after the
// threads were stopped).
void StartVideoThreads();
// Asks both threads to stop; the canvas thread ends after its current pass. Called by the
// destruction of the last canvas, usually on the canvas thread itself.
void StopVideoThreads();
// Waits up to timeoutMs for the canvas thread to end, without asking it to: it stops after the
// pass that destroys the last canvas. A thread that does not end is logged and detached, so the
// next canvas starts new threads.
void WaitForCanvasThread(uint32_t timeoutMs);

// Diagnostics: whether the threads run, and how many passes the canvas thread has made.
bool VideoThreadsRunning();
uint64_t CanvasPassCount();

// The frame clock's time (monotonic ns) of the tick the canvas pass now running answers: the
// time its picture stands for, whenever the pass itself runs. For the frame callbacks, which run
// inside the pass; 0 before the first pass.
int64_t PassTimeNs();
// For a pass that serves several frames (a scene transition): the time the next ones stand for.
void SetPassTimeNs(int64_t ns);

}  // namespace vcapture
