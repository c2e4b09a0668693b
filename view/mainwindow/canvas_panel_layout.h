#pragma once
// Where the canvas panel places the scene preview and its buttons inside a panel of W x H at the
// scale s (DPI percentage / 100; sizes scaled by s are truncated). The preview takes the canvas's
// aspect, centred in the box a 16:9 preview would fill, so the picture is never cut or padded; a
// 16:9 canvas, or one whose size is not known yet, gets exactly the 16:9 box. Pure.
#include "view/window.h"

namespace ui {

struct CanvasPanelLayout {
    WindowRect preview;
    WindowRect statistics;
    WindowRect quickAdjust;
    WindowRect goLive;
    WindowRect snapshot;
    WindowRect mute;
    WindowRect record;
    WindowRect chat;
    // The chat button would reach into the reserved slot right of the record button.
    bool chatHidden = false;
};

CanvasPanelLayout ComputeCanvasPanelLayout(int width, int height, float scale, int canvasWidth, int canvasHeight);

}  // namespace ui
