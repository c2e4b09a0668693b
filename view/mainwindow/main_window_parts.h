#pragma once
// The parts of the one main window that windows elsewhere in it reach through g_view: the
// window itself and the scale between the active scene's canvas and the scene preview. UI
// thread only.

namespace ui {

class CAppWnd;

// Null while there is no main window (or the view's main window is another kind).
CAppWnd* MainWindow();

// Preview pixels per canvas pixel: the scene preview's client width over the active scene's
// canvas width; 0 without a main window or without a canvas width.
float GetCanvasPreviewScale();

}  // namespace ui
