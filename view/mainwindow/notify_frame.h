#pragma once
// The frame the canvas panel lays over the scene preview while the user arranges where tip
// notifications appear: moved and resized with its corner handles, with a bar of three buttons
// above it (settings, picture, close) whose commands go to the canvas panel. UI thread only.
#include "view/mainwindow/toolbar_frame.h"

namespace ui {

class CNotifyFrame : public CToolbarFrame {
public:
    bool CreateFrame(WindowHandle preview, WindowHandle owner, const WindowRect& layer) override;
};

}  // namespace ui
