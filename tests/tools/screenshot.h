#pragma once
// Pictures of windows for UI tests: a window rendered offscreen (any platform, children
// included), or the X server's screen (tests labelled x11), kept as PNG files with the test
// output so a failure can be looked at, and probed pixel by pixel.
#include <QImage>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/ui/window.h"

namespace kvtest {

// The window as it paints now, its children included, in its client coordinates. Any thread
// (it renders on the GUI thread); a null image for no window.
QImage GrabWindow(platform::ui::WindowHandle window);
// The screen area (screen coordinates) as the X server shows it. Any thread.
QImage GrabScreen(const platform::ui::Rect& area);
// Grabs the screen area until `ready` accepts it or about 3 s passed; the last picture.
QImage GrabScreenWhen(const platform::ui::Rect& area, const std::function<bool(const QImage&)>& ready);

// Saves the picture as <test output folder>/<name>.png ($KV_TEST_OUTPUT, else the temporary
// folder) and returns the path.
std::filesystem::path KeepPng(const QImage& image, const std::string& name);

// 0xRRGGBB of a pixel (alpha dropped); 0xFF000000 outside the picture.
uint32_t PixelRgb(const QImage& image, int x, int y);

}  // namespace kvtest
