#pragma once
// The arithmetic of the mini window, apart from its windows so it can be checked case by case:
// where a new mini window goes, how a drag moves or resizes it, where the channel indicators sit,
// which grip a press hits, and how a channel's stream state reads (indicator colour and strip
// text). Pure functions; sizes are pixels at the window's scale.
#include <optional>
#include <string>
#include <vector>

#include "view/window.h"

namespace ui {

// Width over height of the scene preview; 16/9 when it has no height (not laid out yet).
double PreviewAspect(int previewWidth, int previewHeight);

struct MiniPlacement {
    Bounds bounds;
    // The geometry to keep for the next mini window of the process; nothing keeps the old one.
    std::optional<Bounds> save;
};

// The first mini window (nothing saved): a quarter of the work area's width, the preview's
// aspect, its right edge as far from the work area's right as its top is from the top (a tenth
// of the height). A saved geometry is reused, pulled back where it lies wholly left of or above
// the screen origin or starts right of or below the work area. A work area without size has no
// place to offer: the window then takes the minimum width at the origin and nothing is saved, so
// a later mini window on a real screen starts afresh.
MiniPlacement PlaceMiniWindow(const std::optional<Bounds>& saved, int workWidth, int workHeight, double aspect,
                              int minimumWidth);

// Drag modes of the mini window.
inline constexpr int kMiniDragNone = 0;
inline constexpr int kMiniDragMove = 1;
inline constexpr int kMiniDragBottomLeft = 2;
inline constexpr int kMiniDragBottomRight = 3;

// One step of a drag by the cursor's movement (dx, dy): a move shifts the window; a resize from a
// bottom corner changes the width only while it stays strictly between the limits (otherwise
// the width is kept), and the left corner moves the left edge with it. Unless Alt is held the
// height follows the width by the aspect.
Bounds DragMiniWindow(const Bounds& current, int mode, int dx, int dy, int minimumWidth, int maximumWidth,
                      double aspect, bool altHeld);

// Hit-test codes of the mini window's client area (the classic values).
inline constexpr int kMiniHitClient = 1;
inline constexpr int kMiniHitBottomLeft = 16;
inline constexpr int kMiniHitBottomRight = 17;

// The grip squares (side `grip`) in the bottom corners of the client area, else the client.
int MiniHitTest(int x, int y, int clientWidth, int clientHeight, int grip);

// The squares of `count` indicators in a controls area of width x height: side trunc(2 % of the
// width), the first one a side's length in from the bottom-right corner, each next one further
// left by the side and a fifth of it.
std::vector<Bounds> ArrangeMiniIndicators(int areaWidth, int areaHeight, int count);

// Colour kinds of the indicators.
inline constexpr int kMiniKindNone = 0;
inline constexpr int kMiniKindGreen = 1;
inline constexpr int kMiniKindYellow = 2;
inline constexpr int kMiniKindRed = 3;
inline constexpr int kMiniKindBlue = 4;

// The colour kind of a channel's stream state (ChannelState::State; 0 without a broadcaster).
int MiniKindOfState(int state);
// The theme colour id of a colour kind.
int MiniColorIdOfKind(int kind);
// The strip's word for a state; an error reads as the core's message, "error" when it has none.
std::string MiniStateText(int state, const std::string& message);

}  // namespace ui
