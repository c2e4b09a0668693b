/*
 * Computes the rectangles of the canvas panel from plain numbers, without touching a window. The
 * preview comes first because the statistics line, the quick-adjust button and the chat button
 * hang on its edges. The go-live circle and the buttons beside it are placed from the panel's
 * centre and bottom instead.
 */
#include "view/mainwindow/canvas_panel_layout.h"

#include <cstdint>

namespace ui {

namespace {

WindowRect PreviewRect(int width, int height, float s, int canvasWidth, int canvasHeight) {
    const int top = static_cast<int>(72 * s);
    const int avail = height - top - static_cast<int>(168 * s);
    int w = width - 2 * static_cast<int>(36 * s);
    int h = 0;
    const bool known = canvasWidth > 0 && canvasHeight > 0;
    // Cross-multiplying compares the ratio exactly, in 64 bits against overflow: 1920 x 1080 gives
    // 17280 on both sides, while 1366 x 768 gives 12294 and 12288 and is not 16:9.
    const bool wide = !known || static_cast<int64_t>(canvasWidth) * 9 == static_cast<int64_t>(canvasHeight) * 16;
    if (wide) {
        h = static_cast<int>(w * 0.5625);
        if (h > avail) {
            h = avail;
            // The factor is 16/9 rounded up a little, so truncation keeps whole results: 360 gives
            // 640, not 639.
            w = static_cast<int>(avail * 1.7777778);
        }
        return {(width - w) / 2, top, (width - w) / 2 + w, top + h};
    }
    // The 16:9 box, then the canvas's shape fitted inside it and centred.
    int boxWidth = w;
    int boxHeight = static_cast<int>(w * 0.5625);
    if (boxHeight > avail) {
        boxHeight = avail;
        boxWidth = static_cast<int>(avail * 1.7777778);
    }
    const double aspect = static_cast<double>(canvasWidth) / canvasHeight;
    w = boxWidth;
    h = static_cast<int>(boxWidth / aspect);
    // A 1080 x 1920 canvas in a 1000 x 562 box would be 1777 high, so the height becomes 562 and
    // the width 316.
    if (h > boxHeight) {
        h = boxHeight;
        w = static_cast<int>(boxHeight * aspect);
    }
    const int left = (width - w) / 2;
    const int y = top + (boxHeight - h) / 2;
    return {left, y, left + w, y + h};
}

}  // namespace

CanvasPanelLayout ComputeCanvasPanelLayout(int width, int height, float s, int canvasWidth, int canvasHeight) {
    const auto scaled = [s](int size) { return static_cast<int>(size * s); };
    CanvasPanelLayout layout;
    layout.preview = PreviewRect(width, height, s, canvasWidth, canvasHeight);
    const WindowRect& preview = layout.preview;

    const int statsTop = preview.bottom + scaled(12);
    layout.statistics = {preview.left, statsTop, preview.left + scaled(250), statsTop + scaled(20)};

    const int adjustBottom = preview.top - scaled(8);
    layout.quickAdjust = {preview.right - scaled(40), adjustBottom - scaled(32), preview.right, adjustBottom};

    const int d = scaled(96);
    const int goBottom = height - scaled(36);
    const int goLeft = width / 2 - d / 2;
    layout.goLive = {goLeft, goBottom - d, goLeft + d, goBottom};

    const int e = scaled(40);
    const int c = width / 2;
    const int half = d / 2;
    // (96 - 40) / 2 = 28 centres the small buttons on the circle's height.
    const int bottom = goBottom - scaled(28);
    const int top = bottom - e;
    const int snapshotRight = c - half - scaled(28);
    layout.snapshot = {snapshotRight - e, top, snapshotRight, bottom};
    const int muteLeft = c - half - scaled(52) - 2 * e;
    layout.mute = {muteLeft, top, muteLeft + e, bottom};
    const int recordLeft = c + half + scaled(28);
    layout.record = {recordLeft, top, recordLeft + e, bottom};
    layout.chat = {preview.right - e, top, preview.right, bottom};
    // At scale 1 and width 1072 the slot ends at 536 + 48 + 52 + 80 = 716; a chat button starting
    // left of that is hidden.
    layout.chatHidden = layout.chat.left < c + half + scaled(52) + 2 * e;
    return layout;
}

}  // namespace ui
