#pragma once
// Where a renderer presents pictures into a window of the user interface, without Qt: the
// window shows the latest frame presented. Presenting copies the frame and asks for a repaint;
// it never waits for the GUI thread.
#include <cstdint>
#include <memory>

#include "platform/ui/window_handle.h"

namespace platform::ui {

class IPreviewSink {
public:
    virtual ~IPreviewSink() = default;
    // The window's client size in pixels; 0 x 0 once the window is gone.
    virtual void GetSize(int& width, int& height) const = 0;
    // One premultiplied BGRA frame (rows `stride` bytes apart, top row first), drawn stretched
    // over the client area. False when the window is gone or the frame is empty.
    virtual bool Present(const uint8_t* pixels, int width, int height, int stride) = 0;
    // False while nobody can see the window (it or its top window is hidden or minimised), so a
    // producer may leave presenting out; a window merely covered by another one counts as shown.
    virtual bool Showing() const { return true; }
};

// The sink of a window, shared by every renderer that asks; null when there is no such window
// or no user interface. Any thread.
std::shared_ptr<IPreviewSink> GetPreviewSink(WindowHandle window);

// Set by the user interface when it starts; null removes it.
using PreviewSinkProvider = std::shared_ptr<IPreviewSink> (*)(WindowHandle window);
void SetPreviewSinkProvider(PreviewSinkProvider provider);

}  // namespace platform::ui
