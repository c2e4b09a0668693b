#pragma once
// The geometry of the layer frames on the scene preview as pure functions of rectangles, the
// cursor, the held keys and the options: the shared sizes, one step of a drag (move with
// snapping, corner resize with the minimum-size hold, corner radius, Ctrl panning), proportional
// resizing, the wheel gestures and the layouts of the frame kinds. The windows only carry these
// results out, so every rule can be checked without a window.
#include <cstdint>
#include <string>

#include "base/fit_inside.h"
#include "base/source_desc.h"
#include "platform/ui/window.h"
#include "view/window.h"

namespace ui::frame {

using platform::ui::Point;

enum Zone : int {
    kZoneTopLeft = 0,
    kZoneTopRight = 1,
    kZoneBottomRight = 2,
    kZoneBottomLeft = 3,
    kZoneMove = 4,
    kZoneRadiusTopLeft = 5,
    kZoneRadiusTopRight = 6,
    kZoneRadiusBottomRight = 7,
    kZoneRadiusBottomLeft = 8,
    kZoneNone = 9,
};

// The options word's bits that frames obey.
inline constexpr uint32_t kOptionSnapToEdges = 0x2;
inline constexpr uint32_t kOptionKeepProportions = 0x4;

// The colour painted where the preview shows through a frame.
inline constexpr uint32_t kKeyColor = 0x020202;

// Sizes every frame of one scale shares: handle H, toolbar gap G, toolbar height B, frame margin
// M (the layer's edge lies M inside the frame window's) and the radius handle R.
struct FrameSizes {
    int handle = 0;
    int gap = 0;
    int bar = 0;
    int margin = 0;
    int radiusHandle = 0;
};
FrameSizes FrameSizesAt(int dpiPercent);

// What a drag obeys after Alt (which inverts both): no options word means both on.
struct DragOptions {
    bool snap = true;
    bool proportions = true;
};
DragOptions EffectiveOptions(const uint32_t* flags, bool alt);

inline constexpr int32_t kNotAnchored = 0x7FFFFFFF;
// Where the cursor was when each edge of a moved frame snapped: left x, top y, right x, bottom y.
struct SnapAnchors {
    int32_t left = kNotAnchored;
    int32_t top = kNotAnchored;
    int32_t right = kNotAnchored;
    int32_t bottom = kNotAnchored;
    bool operator==(const SnapAnchors&) const = default;
};

// The band around the preview's edges within which a dragged edge snaps: the preview's client
// rectangle grown by the margin, and its width / 50.
WindowRect SnapEdges(SizeI preview, int margin);
int SnapBand(SizeI preview, int margin);

// r is the frame window's rectangle in preview client coordinates after the step's shift by
// delta; cursor is in preview client coordinates. A corner zone snaps the dragged edges by the
// cursor; the move zone snaps by the rectangle's edges, keeps its size and sticks to an edge
// until the cursor has travelled past the band from where the edge snapped, then jumps clear.
void SnapToPreview(WindowRect& r, Zone zone, Point delta, Point cursor, SizeI preview, int margin,
                   SnapAnchors& anchors);

// Sets the dragged horizontal edge so that the frame's width-to-height follows the source's.
void KeepProportions(WindowRect& r, Zone zone, SizeI source, int margin);

// The radius a radius handle gives at frame client point p, in [0, half the frame's height].
double RadiusAt(Zone zone, Point p, SizeI frame, int radiusHandle);
// With Alt only the dragged corner takes the radius, else all four; stored truncated.
void ApplyRadius(CornerRadii& radii, Zone zone, double radius, bool alt);
// No radius exceeds half the inner width, then half the inner height.
void CapRadii(CornerRadii& radii, int innerWidth, int innerHeight);

// The state of one frame's drag (the press sets the zone, the release clears it).
struct DragState {
    Zone zone = kZoneNone;
    Point lastCursor;
    bool heldX = false;  // the last step stopped a vertical edge at the minimum width
    bool heldY = false;
    SnapAnchors anchors;
};

struct DragInput {
    Point point;             // frame client coordinates
    Point cursor;            // the same point on the screen
    Point cursorInPreview;   // and in the preview's client coordinates
    WindowRect window;       // the frame window in the preview's client coordinates
    SizeI preview;           // the preview's client size
    bool captured = false;   // the frame holds the mouse
    bool leftDown = false;
    bool ctrl = false;
    bool alt = false;
    DragOptions options;
    SizeI minimum;
    SizeI source;            // 0 turns proportional resizing off
    FrameSizes sizes;
};

struct DragStep {
    enum Kind { kNothing, kHover, kPan, kMove, kResize, kRadius };
    Kind kind = kNothing;
    WindowRect window;  // kMove, kResize: the frame window's new rectangle
    Point pan;          // kPan: the cursor's travel
    double radius = 0;  // kRadius
};

// One mouse move: what the frame does, with the drag state carried on.
DragStep Drag(DragState& state, const DragInput& input);

bool Contains(const Bounds& box, int x, int y);
// The zone of the first of four boxes (in zone order from `first`) that holds the point;
// kZoneNone when none does.
Zone HitBoxes(const Bounds (&boxes)[4], Zone first, int x, int y);

// A drop where the frame window does not overlap the preview's screen rectangle shrunk by twice
// the handle on every side puts the frame back.
bool DroppedOutside(const WindowRect& frameOnScreen, const WindowRect& previewOnScreen, int handle);

// Wheel gestures: the gesture code of a notch and the scroll code it reports.
struct WheelGesture {
    int code = 0;
    int scroll = 0;
};
WheelGesture WheelGestureOf(bool horizontal, platform::ui::WParam keys, int delta);

// A notch counts only when no other gesture came within the last quarter second.
class WheelDebounce {
public:
    static constexpr uint32_t kQuietMs = 250;
    // True when the notch counts; the caller then (re)starts the quiet time.
    bool Accept(int code);
    void QuietTimeOver() { code_ = 0; }

private:
    int code_ = 0;
};

// "hh:mm:ss" of a media time in milliseconds.
std::string MediaTimeText(uint32_t ms);

// A non-text frame: handles, inner rectangle and media bar in frame client coordinates.
struct MediaFrameLayout {
    Bounds inner;
    Bounds corners[4];  // top-left, top-right, bottom-right, bottom-left
    Bounds radii[4];
    Bounds bar;
    Bounds track;
    Bounds progress;
    Bounds play;
    Bounds loop;
    Bounds positionText;
    Bounds durationText;
};
MediaFrameLayout LayOutMediaFrame(SizeI client, const CornerRadii& radii, float playFraction, int dpiPercent);

// A frame with a toolbar above its layer (text and notifier frames).
struct ToolbarFrameLayout {
    Bounds inner;
    Bounds toolbar;
    Bounds corners[4];
};
ToolbarFrameLayout LayOutToolbarFrame(SizeI client, int dpiPercent);

// Where a frame's toolbar stands in the preview (preview pixels): as wide as its controls need
// and as high as the band above the layer (`band`, preview pixels), from the band's left edge,
// moved left as far as it takes to end inside the preview but never past its left edge. When the
// band lies above the preview's top, the bar goes `gap` below the layer if it fits there, else
// to the preview's top.
Bounds ToolbarInPreview(const Bounds& band, int barWidth, int layerBottom, SizeI preview, int gap);

// A canvas rectangle on the preview at k preview pixels per canvas pixel, each value truncated.
WindowRect CanvasToPreview(const Bounds& canvas, float k);
// The frame window's rectangle (preview pixels) around a layer rectangle.
WindowRect MediaFrameAround(const WindowRect& layer, const FrameSizes& sizes);
WindowRect ToolbarFrameAround(const WindowRect& layer, const FrameSizes& sizes);

// The size list's entry of a stored text size at the screen's scale.
std::string SizeEntryOf(int32_t storedSize, int dpiPercent);

}  // namespace ui::frame
