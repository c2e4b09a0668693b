#pragma once
// Pictures of windows for UI tests: a window rendered offscreen (any platform, children
// included), or the X server's screen (tests labelled x11), kept as PNG files with the test
// output so a failure can be looked at, and probed pixel by pixel.
#include <QImage>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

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
// The pixels of the whole picture within `tolerance` levels of the colour (0xRRGGBB) in every
// channel.
int CountNear(const QImage& image, uint32_t rgb, int tolerance = 24);

// Text and lines measured in a picture: "ink" is a pixel whose colour is more than `threshold`
// away from `background` in any channel. Areas are cut to the picture.
struct InkSpan {
    int first = -1;  // -1: no ink at all
    int last = -1;
    int Length() const { return first < 0 ? 0 : last - first + 1; }
};
// The rows of the area that hold ink: from the first to the last, so the height of a text.
InkSpan InkRows(const QImage& image, const platform::ui::Rect& area, uint32_t background, int threshold = 0x40);
// The columns of the area that hold ink, each as a run of columns without a gap wider than
// `joinGap` blank columns (so the letters of one word make one run), left to right.
std::vector<InkSpan> InkColumnRuns(const QImage& image, const platform::ui::Rect& area, uint32_t background,
                                   int joinGap, int threshold = 0x40);

}  // namespace kvtest
