/*
 * Computes the frames' rectangles, radii and wheel codes from plain values; what lasts between
 * calls sits in the caller's DragState and in WheelDebounce. Drag picks the step from the zone and
 * the keys. For a resize it shifts the edges, holds the minimum, snaps and then fits the
 * proportions, each on the rectangle the one before left; a move only shifts and snaps. The
 * layouts share the sizes of FrameSizesAt with the functions that build a frame around a layer, so
 * the inner rectangle falls back exactly on the layer.
 */
#include "view/mainwindow/frame_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace ui::frame {

namespace {

namespace pui = platform::ui;

// Truncates: 12 at 110 percent gives 13.
int Scaled(int design, int dpiPercent) {
    return static_cast<int>(static_cast<float>(design) * (static_cast<float>(dpiPercent) / 100.0f));
}

bool MovesLeftEdge(Zone zone) { return zone == kZoneTopLeft || zone == kZoneBottomLeft; }
bool MovesTopEdge(Zone zone) { return zone == kZoneTopLeft || zone == kZoneTopRight; }
// These range tests, like the index arithmetic in HitBoxes and ApplyRadius, depend on the order of
// the Zone values.
bool IsCorner(Zone zone) { return zone >= kZoneTopLeft && zone <= kZoneBottomLeft; }
bool IsRadius(Zone zone) { return zone >= kZoneRadiusTopLeft && zone <= kZoneRadiusBottomLeft; }

// The shift of an edge that leaves the band: past the preview's edge and T + 1 further the way
// the cursor goes; a cursor that did not move on that axis leaves the edge where it is.
int ReleaseShift(int alignShift, int delta, int band) {
    if (delta == 0) return 0;
    // With a band of 20 and an edge 3 short of its target, a cursor going right gives 3 + 21 = 24.
    // The edge ends 21 past the target, just outside the band, so the next step does not catch it
    // again.
    return alignShift + (delta < 0 ? -(band + 1) : band + 1);
}

// One edge of a moved frame: `edge` is its coordinate, `target` the preview's edge; `shift` is
// applied to the frame's position on that axis.
void SnapMovedEdge(int edge, int target, int cursor, int delta, int band, int32_t& anchor, int& position) {
    if (std::abs(edge - target) > band) return;
    const int align = target - edge;
    // Each step pulls the edge back while the drag's reference cursor moves on, so only the
    // distance from the anchor shows how far the user has pulled. Snapped at cursor 100 with a
    // band of 20, the edge comes free at 121.
    if (anchor != kNotAnchored && std::abs(anchor - cursor) > band) {
        position += ReleaseShift(align, delta, band);
        anchor = kNotAnchored;
        return;
    }
    position += align;
    // Set by the first snap only; renewing it at each step would keep the edge stuck under a slow
    // drag.
    if (anchor == kNotAnchored) anchor = cursor;
}

// Puts a moved edge back at the minimum distance from the fixed one; true when it had to.
bool HoldAtMinimum(int& moved, int fixed, bool movedIsLow, int minimum) {
    // An edge dragged past the fixed one gives a negative extent and is put back the same way, and
    // an extent equal to the minimum counts as held. With the right edge fixed at 100 and a
    // minimum of 24, a left edge at 90 goes to 76.
    const int extent = movedIsLow ? fixed - moved : moved - fixed;
    if (extent > minimum) return false;
    moved = movedIsLow ? fixed - minimum : fixed + minimum;
    return true;
}

}  // namespace

FrameSizes FrameSizesAt(int dpiPercent) {
    FrameSizes sizes;
    sizes.handle = Scaled(12, dpiPercent);
    sizes.gap = Scaled(12, dpiPercent);
    sizes.bar = Scaled(36, dpiPercent);
    // Half a handle plus one pixel, so a corner box set one pixel inside the frame is centred on
    // the layer's corner: at 100 percent it runs from 1 to 13, with its centre at 7.
    sizes.margin = sizes.handle / 2 + 1;
    sizes.radiusHandle = Scaled(12, dpiPercent);
    return sizes;
}

DragOptions EffectiveOptions(const uint32_t* flags, bool alt) {
    DragOptions options;
    // Comparing with alt inverts the option. Flags of 0x2 mean snapping without proportions, and
    // with Alt proportions without snapping.
    options.snap = (!flags || (*flags & kOptionSnapToEdges) != 0) != alt;
    options.proportions = (!flags || (*flags & kOptionKeepProportions) != 0) != alt;
    return options;
}

WindowRect SnapEdges(SizeI preview, int margin) {
    return {-margin, -margin, preview.width + margin, preview.height + margin};
}

int SnapBand(SizeI preview, int margin) {
    const WindowRect edges = SnapEdges(preview, margin);
    // A preview 986 wide with a margin of 7 gives 1000 / 50 = 20. The same band serves the top and
    // bottom edges.
    return (edges.right - edges.left) / 50;
}

void SnapToPreview(WindowRect& r, Zone zone, Point delta, Point cursor, SizeI preview, int margin,
                   SnapAnchors& anchors) {
    if (zone > kZoneMove) return;
    const WindowRect e = SnapEdges(preview, margin);
    const int band = SnapBand(preview, margin);
    // A corner needs no anchor, because it is judged by the cursor: once that leaves the band, the
    // edge no longer snaps.
    if (IsCorner(zone)) {
        const bool left = MovesLeftEdge(zone);
        const bool top = MovesTopEdge(zone);
        const int edgeX = left ? e.left : e.right;
        const int edgeY = top ? e.top : e.bottom;
        if (std::abs(cursor.x - edgeX) <= band) (left ? r.left : r.right) = edgeX;
        if (std::abs(cursor.y - edgeY) <= band) (top ? r.top : r.bottom) = edgeY;
        return;
    }
    // The right and bottom edges are judged where the shift by the delta put them.
    const int width = r.right - r.left;
    const int height = r.bottom - r.top;
    const int right = r.right;
    const int bottom = r.bottom;
    SnapMovedEdge(r.left, e.left, cursor.x, delta.x, band, anchors.left, r.left);
    SnapMovedEdge(r.top, e.top, cursor.y, delta.y, band, anchors.top, r.top);
    // The corrections for right and bottom also go into the left and top position, from which the
    // unchanged size is laid out again below.
    SnapMovedEdge(right, e.right, cursor.x, delta.x, band, anchors.right, r.left);
    SnapMovedEdge(bottom, e.bottom, cursor.y, delta.y, band, anchors.bottom, r.top);
    r.right = r.left + width;
    r.bottom = r.top + height;
}

void KeepProportions(WindowRect& r, Zone zone, SizeI source, int margin) {
    if (source.width == 0 || source.height == 0 || !IsCorner(zone)) return;
    const double aspect = static_cast<double>(source.width) / static_cast<double>(source.height);
    // The width leads and only the dragged horizontal edge moves. A 16:9 source and a frame 334
    // wide give n = 187, and with a margin of 7 the frame becomes 180 high.
    const int n = static_cast<int>(static_cast<double>(r.right - r.left) / aspect);
    if (MovesTopEdge(zone))
        r.top = r.bottom - n + margin;
    else
        r.bottom = r.top + n - margin;
}

double RadiusAt(Zone zone, Point p, SizeI frame, int radiusHandle) {
    // The handle sits at the radius times (1 - 1/√2) beyond its offset; k is the inverse of that
    // factor, about 3.414, and turns the distance back into a radius.
    constexpr double k = 1.414213562373095 / 0.4142135623730949;
    const double o = radiusHandle;
    double v = 0;
    switch (zone) {
    case kZoneRadiusTopLeft:
    case kZoneRadiusBottomLeft: v = (p.x - o) * k; break;
    case kZoneRadiusTopRight: v = (p.y - o) * k; break;
    case kZoneRadiusBottomRight: v = (frame.width - p.x - o) * k; break;
    default: return 0;
    }
    const double radius = std::min(v, frame.height * 0.5);
    // A point short of the handle's offset gives a negative value, which becomes 0.
    return radius <= 0 ? 0 : radius;
}

void ApplyRadius(CornerRadii& radii, Zone zone, double radius, bool alt) {
    const auto value = static_cast<uint32_t>(radius);
    if (!alt) {
        radii.fill(value);
        return;
    }
    // The test keeps the index within 0 to 3; kZoneRadiusBottomRight, for one, gives 7 - 5 = 2.
    if (IsRadius(zone)) radii[static_cast<size_t>(zone - kZoneRadiusTopLeft)] = value;
}

void CapRadii(CornerRadii& radii, int innerWidth, int innerHeight) {
    const auto cap = [](uint32_t& radius, int extent) {
        // A negative inner size counts as 0; cast as it is, it would become a huge unsigned limit.
        const auto half = static_cast<uint32_t>(std::max(extent, 0) / 2);
        radius = std::min(radius, half);
    };
    for (uint32_t& radius : radii) cap(radius, innerWidth);
    for (uint32_t& radius : radii) cap(radius, innerHeight);
}

DragStep Drag(DragState& state, const DragInput& in) {
    DragStep step;
    // Measured on the screen, because the frame's client coordinates move along with the frame.
    const Point delta{in.cursor.x - state.lastCursor.x, in.cursor.y - state.lastCursor.y};
    // This branch does not return early, so the reference cursor is still brought up to date
    // below.
    if (!in.captured || state.zone == kZoneNone) {
        if (!in.leftDown) step.kind = DragStep::kHover;
    } else if (state.zone == kZoneMove && in.ctrl) {
        step.kind = DragStep::kPan;
        step.pan = delta;
        // The reference moves on although the frame stays, so letting go of Ctrl resumes the move
        // without a jump.
        state.lastCursor = in.cursor;
        return step;
    } else if (IsRadius(state.zone)) {
        // The reference point stays: the radius follows the handle's place, not the travel.
        step.kind = DragStep::kRadius;
        step.radius = RadiusAt(state.zone, in.point,
                               {in.window.right - in.window.left, in.window.bottom - in.window.top},
                               in.sizes.radiusHandle);
        return step;
    } else {
        WindowRect r = in.window;
        const int margin = in.sizes.margin;
        if (state.zone == kZoneMove) {
            r = {r.left + delta.x, r.top + delta.y, r.right + delta.x, r.bottom + delta.y};
            if (in.options.snap)
                SnapToPreview(r, state.zone, delta, in.cursorInPreview, in.preview, margin, state.anchors);
            step.kind = DragStep::kMove;
        } else {
            const bool left = MovesLeftEdge(state.zone);
            const bool top = MovesTopEdge(state.zone);
            (left ? r.left : r.right) += delta.x;
            (top ? r.top : r.bottom) += delta.y;
            state.heldX = left ? HoldAtMinimum(r.left, r.right, true, in.minimum.width)
                               : HoldAtMinimum(r.right, r.left, false, in.minimum.width);
            state.heldY = top ? HoldAtMinimum(r.top, r.bottom, true, in.minimum.height)
                              : HoldAtMinimum(r.bottom, r.top, false, in.minimum.height);
            if (in.options.snap)
                SnapToPreview(r, state.zone, delta, in.cursorInPreview, in.preview, margin, state.anchors);
            // Comes after snapping, so for a source with a size the height follows the width even
            // where the horizontal edge has just snapped.
            if (in.options.proportions) {
                KeepProportions(r, state.zone, in.source, margin);
                // A very wide source would otherwise make the frame lower than its minimum.
                if (r.bottom - r.top < in.minimum.height)
                    (top ? r.top : r.bottom) = top ? r.bottom - in.minimum.height : r.top + in.minimum.height;
            }
            step.kind = DragStep::kResize;
        }
        step.window = r;
    }
    // An axis held at its minimum keeps its old reference, so the overshoot has to be undone
    // before the edge moves again. A width of 30 dragged from cursor 100 to 90 stops at 24; back
    // at 95 the delta is still -5 and it is held again, and only at 101 does it grow to 25.
    if (state.heldX)
        state.heldX = false;
    else
        state.lastCursor.x = in.cursor.x;
    if (state.heldY)
        state.heldY = false;
    else
        state.lastCursor.y = in.cursor.y;
    return step;
}

bool Contains(const Bounds& b, int x, int y) {
    // The far edges are excluded, so touching boxes share no pixel, and a box of zero or negative
    // size holds no point.
    return x >= b.x && x < b.x + b.width && y >= b.y && y < b.y + b.height;
}

Zone HitBoxes(const Bounds (&boxes)[4], Zone first, int x, int y) {
    for (int i = 0; i < 4; ++i)
        if (Contains(boxes[i], x, y)) return static_cast<Zone>(first + i);
    return kZoneNone;
}

bool DroppedOutside(const WindowRect& f, const WindowRect& preview, int handle) {
    const WindowRect p{preview.left + 2 * handle, preview.top + 2 * handle, preview.right - 2 * handle,
                       preview.bottom - 2 * handle};
    // With a handle of 12 and a preview starting at 0, a frame whose right edge is at 23 counts as
    // outside and one at 24 does not.
    return f.right < p.left || f.bottom < p.top || f.left >= p.right || f.top >= p.bottom;
}

WheelGesture WheelGestureOf(bool horizontal, pui::WParam keys, int delta) {
    // A delta of 0 counts as down. Horizontal comes before the keys and Ctrl before Shift; no code
    // is 0, which WheelDebounce uses for idle.
    const bool up = delta > 0;
    if (horizontal) return {up ? 2 : 1, up ? 1 : 2};
    if (keys & pui::MK_CONTROL) return {up ? 6 : 5, up ? 5 : 6};
    if (keys & pui::MK_SHIFT) return {up ? 1 : 2, up ? 1 : 2};
    return {up ? 4 : 3, up ? 3 : 4};
}

bool WheelDebounce::Accept(int code) {
    // The same gesture passes again and again, while another is refused until QuietTimeOver clears
    // the code: after 4, a 3 has to wait.
    if (code_ != 0 && code_ != code) return false;
    code_ = code;
    return true;
}

std::string MediaTimeText(uint32_t ms) {
    // Part seconds are dropped and the hours are not wrapped: 3725000 ms gives 01:02:05, and the
    // largest value has 1193 hours.
    const uint32_t seconds = ms / 1000;
    const uint32_t hours = seconds / 3600;
    const uint32_t minutes = (seconds - 3600 * hours) / 60;
    char text[100];
    std::snprintf(text, sizeof text, "%02u:%02u:%02u", hours, minutes, seconds % 60);
    return text;
}

MediaFrameLayout LayOutMediaFrame(SizeI client, const CornerRadii& radii, float playFraction, int dpiPercent) {
    const FrameSizes sizes = FrameSizesAt(dpiPercent);
    const int w = client.width;
    const int h = client.height;
    const int hs = sizes.handle;
    const int b = sizes.margin;
    const auto s = [dpiPercent](int design) { return Scaled(design, dpiPercent); };
    MediaFrameLayout l;
    l.inner = {b, b, w - 2 * b, h - 2 * b};
    l.corners[0] = {1, 1, hs, hs};
    l.corners[1] = {w - hs - 1, 1, hs, hs};
    l.corners[2] = {w - hs - 1, h - hs - 1, hs, hs};
    l.corners[3] = {1, h - hs - 1, hs, hs};
    const int r = sizes.radiusHandle;
    // The point of the corner's arc at 45 degrees, plus one handle size. At 100 percent a radius
    // of 100 gives 29 + 12 = 41, which RadiusAt reads back as about 99 because of the truncation.
    const auto e = [r](uint32_t radius) {
        const double value = radius;
        return static_cast<int>(value - value / 1.414213562373095) + r;
    };
    const int wi = l.inner.width;
    const int hi = l.inner.height;
    l.radii[0] = {e(radii[0]), e(radii[0]), r, r};
    l.radii[1] = {wi - e(radii[1]), e(radii[1]), r, r};
    l.radii[2] = {wi - e(radii[2]), hi - e(radii[2]), r, r};
    l.radii[3] = {e(radii[3]), hi - e(radii[3]), r, r};
    const int a = s(40);
    // The same space stays free on both sides: at 100 percent a frame 400 wide has its bar at x
    // 48, 304 wide, ending 48 before the right edge.
    l.bar = {a + hs / 2 + 2, h - hs / 2 - a / 4 - a - 2, w - 2 * a - hs - 4, a};
    const int v = s(4);
    // The track leaves 124 design pixels at each end for a button and a time text. A bar of 304
    // leaves 56, and a frame 344 wide leaves none.
    const int f = l.bar.width - s(248);
    l.track = {l.bar.x + s(124), l.bar.y + (a - v) / 2, f, v};
    // The fraction is not clamped here, so it has to lie in 0 to 1 for the progress to stay on the
    // track.
    l.progress = {l.track.x - 1, l.track.y - 1, static_cast<int>(static_cast<float>(f) * playFraction), v + 1};
    l.play = {l.bar.x + s(16), l.bar.y + s(12), s(16), s(16)};
    l.loop = {l.bar.x + l.bar.width - s(32), l.bar.y + s(12), s(16), s(16)};
    l.positionText = {l.bar.x + s(48), l.bar.y + s(12), s(60), s(16)};
    // Starts 16 design pixels after the track's end, mirroring the gap between the position text
    // and the track.
    l.durationText = {l.bar.x + f + s(124) + s(16), l.bar.y + s(12), s(60), s(16)};
    return l;
}

ToolbarFrameLayout LayOutToolbarFrame(SizeI client, int dpiPercent) {
    const FrameSizes sizes = FrameSizesAt(dpiPercent);
    const int b = sizes.margin;
    const int t = sizes.bar + sizes.gap;
    const int half = sizes.handle / 2;
    const int hs = sizes.handle;
    ToolbarFrameLayout l;
    l.inner = {b, t, client.width - 2 * b, client.height - 2 * b - t};
    l.toolbar = {b, 0, client.width - 2 * b, sizes.bar};
    // Adding the margin and taking off half a handle centres the box on the inner rectangle's
    // right edge; the lower boxes do the same from the top band.
    const int right = l.inner.width - half + b;
    const int lower = l.inner.height - half + t;
    l.corners[0] = {b - half, t - half, hs, hs};
    l.corners[1] = {right, t - half, hs, hs};
    l.corners[2] = {right, lower, hs, hs};
    l.corners[3] = {b - half, lower, hs, hs};
    return l;
}

Bounds ToolbarInPreview(const Bounds& band, int barWidth, int layerBottom, SizeI preview, int gap) {
    // The lower limit is applied last, so a bar wider than the preview starts at 0. In a preview
    // of 800, a bar of 300 wanted at 600 moves to 500.
    Bounds bar{std::max(0, std::min(band.x, preview.width - barWidth)), band.y, barWidth, band.height};
    if (bar.y < 0) {
        const int below = layerBottom + gap;
        bar.y = below + bar.height <= preview.height ? below : 0;
    }
    return bar;
}

WindowRect CanvasToPreview(const Bounds& canvas, float k) {
    const auto at = [k](int v) { return static_cast<int>(static_cast<float>(v) * k); };
    // Position and size are truncated apart, so the size does not change with the position: at k
    // 0.5, x 3 and width 5 give 1 to 3, not 1 to 4.
    return {at(canvas.x), at(canvas.y), at(canvas.x) + at(canvas.width), at(canvas.y) + at(canvas.height)};
}

WindowRect MediaFrameAround(const WindowRect& layer, const FrameSizes& sizes) {
    const int m = sizes.margin;
    return {layer.left - m, layer.top - m, layer.right + m, layer.bottom + m};
}

WindowRect ToolbarFrameAround(const WindowRect& layer, const FrameSizes& sizes) {
    const int m = sizes.margin;
    // LayOutToolbarFrame takes two margins and the top band off the height, so both margins are
    // added below: at 100 percent a layer 100 high gets a window of 162 and an inner height of 100
    // again.
    return {layer.left - m, layer.top - sizes.gap - sizes.bar, layer.right + m, layer.bottom + 2 * m};
}

std::string SizeEntryOf(int32_t storedSize, int dpiPercent) {
    const float s = static_cast<float>(dpiPercent) / 100.0f;
    // Divides the screen scale out and truncates: at 150 percent both 24 and 25 give 16.
    return std::to_string(static_cast<int>(static_cast<float>(storedSize) / s));
}

}  // namespace ui::frame
