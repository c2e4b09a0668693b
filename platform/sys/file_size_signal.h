#pragma once
// A write past the process's file-size limit (ulimit -f) raises a signal that ends the process.
// The program ignores it, so such a write fails like one to a full disk: the file being written
// reports its error and the program goes on.
namespace platform::sys {

// Process-wide; call once at start, before any thread writes files.
void IgnoreFileSizeSignal();

}  // namespace platform::sys
