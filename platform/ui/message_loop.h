#pragma once
// Message loops on the GUI thread: the UI's main loop and the nested loops of modal dialogs.
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/ui/window_handle.h"

namespace platform::ui {

// Accelerator flags (how the key is matched).
inline constexpr uint8_t FVIRTKEY = 0x01;  // key is a virtual key code, else a character
inline constexpr uint8_t FSHIFT = 0x04;
inline constexpr uint8_t FCONTROL = 0x08;
inline constexpr uint8_t FALT = 0x10;

struct Accelerator {
    uint8_t flags;
    uint32_t key;  // virtual key code, or the character
    uint16_t command;
};

struct MessageLoopOptions {
    // Keys matched here become WM_COMMAND (command, 1) to the target and reach no window.
    std::vector<Accelerator> accelerators;
    std::function<WindowHandle()> acceleratorTarget;
    // A window's close request (WM_SYSCOMMAND SC_CLOSE) ends the loop with SC_CLOSE instead of
    // reaching the window (modal dialogs).
    bool endOnSysClose = false;
};

// Runs a loop until PostQuitMessage ends it; returns the quit code, or 0 when the GUI thread
// is stopping. GUI thread only; loops nest.
int RunMessageLoop(const MessageLoopOptions& options = {});
// Ends the innermost running loop with the code once the messages posted before are handled.
// Any thread.
void PostQuitMessage(int code);
// Ends every running loop that ends on a close request with SC_CLOSE, as if its window were
// closed (the modal dialogs). GUI thread.
void EndModalLoops();
// Number of loops of RunMessageLoop now running.
int MessageLoopDepth();

}  // namespace platform::ui
