#pragma once
// "/benchmark": the start-up that bench/e2e measures. The program starts as usual (the workspace
// reopens the last project); once it has started, an active scene without sources gets the whole
// screen as a monitor source, every active channel of the project goes live
// and the MP4 recording starts, as the GO LIVE and record buttons would have them. The virtual
// camera then runs on a backend that has 1280x720 opened by a reader and discards what it is
// given, so its scaling and conversion cost what they cost with a real reader, on machines
// without the kernel's loopback device. Live only, the channels go live alone: no recording
// starts and the camera has no reader, the job of one encoder feeding one server.

namespace kestrava {

// Chosen by the entry before the application object is built.
void SetBenchmarkStart(bool wanted, bool liveOnly = false);
bool BenchmarkStartWanted();

// Installs the discarding virtual-camera backend (with no reader when live only).
void InstallBenchmarkCamera();

// Called on the main thread after start-up; the requests run on the user interface's thread, as
// button presses would: adds the screen to an empty active scene and starts the channels through
// the action dispatcher, waits (at most 10 s) until the stream starter has added them, then
// starts the recording (unless live only), which then joins the same broadcaster. Returns early
// when the user interface has stopped.
void StartBenchmarkOutputs();

}  // namespace kestrava
