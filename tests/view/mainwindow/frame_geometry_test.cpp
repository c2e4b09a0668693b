// The layer frames' geometry without windows: drag steps from every zone, the minimum-size hold
// and its re-entry, snapping with the band of a 1000-pixel preview, the release jump, Alt both
// ways, radius limits, radius cuts, proportions, the wheel's quiet time and the layouts.
#include "view/mainwindow/frame_geometry.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

namespace f = ui::frame;
using f::Point;
using ui::WindowRect;

// Scale in percent. Tests that name no scale of their own count in these sizes, so literals such
// as 24 or 1007 hold only at 100.
constexpr int kScale = 100;
const f::FrameSizes kSizes = f::FrameSizesAt(kScale);  // H 12, M 7, R 12

// A drag of one frame over a preview of 1000 x 600 whose client origin is the screen's.
struct DragRig {
    // Carries the zone, the reference cursor and the snap anchors from one step to the next. Drag
    // updates it in place, so the result of a step depends on the steps before it.
    f::DragState state;
    // Plays the part of the real frame window: each step starts from the rectangle the last one
    // left here.
    WindowRect window;
    // Both options start off, so a test sees plain geometry until it switches one on. The rig
    // hands them to Drag directly and does not go through EffectiveOptions.
    f::DragOptions options{false, false};
    // A size of 0 x 0 means no source shape: proportions then change nothing, even when the option
    // is on.
    SizeI source{0, 0};
    bool ctrl = false;

    // The press point becomes the reference for travel. It need not lie on the dragged corner,
    // since a plain resize or move uses only the difference between cursor and reference; several
    // tests simply press at {0, 0}.
    DragRig(f::Zone zone, WindowRect start, Point press) : window(start) {
        state.zone = zone;
        state.lastCursor = press;
    }
    // Runs one mouse move through Drag and takes over the new rectangle. The button counts as held
    // and the mouse as captured, so the step goes by the zone.
    f::DragStep MoveTo(Point cursor) {
        f::DragInput in;
        // The point inside the frame is worked out from the window as it stood before this step.
        // If the window were updated first, the point would shift by the step's own travel.
        in.point = {cursor.x - window.left, cursor.y - window.top};
        in.cursor = cursor;
        in.cursorInPreview = cursor;
        in.window = window;
        in.preview = {1000, 600};
        in.captured = true;
        in.leftDown = true;
        in.ctrl = ctrl;
        in.options = options;
        // Two handles must fit side by side, so the smallest frame is 2 x 12 = 24 pixels on both
        // axes.
        in.minimum = {2 * kSizes.handle, 2 * kSizes.handle};
        in.source = source;
        in.sizes = kSizes;
        const f::DragStep step = f::Drag(state, in);
        // Only a move or a resize carries a rectangle to keep. Pan, hover and radius steps must
        // leave the rig's window alone, or the next step would start from a wrong place.
        if (step.kind == f::DragStep::kMove || step.kind == f::DragStep::kResize) window = step.window;
        return step;
    }
};

// Sizes scale by percent and drop the fraction: the margin 7 gives 8.75 at 125 and becomes 8, and
// 10.5 at 150 becomes 10. The others start from 12 or 36 and come out whole.
TEST(FrameSizes, FollowTheScale) {
    struct Row {
        int scale, handle, gap, bar, margin, radius;
    };
    for (const Row& row : std::vector<Row>{{100, 12, 12, 36, 7, 12}, {125, 15, 15, 45, 8, 15}, {150, 18, 18, 54, 10, 18}}) {
        const f::FrameSizes s = f::FrameSizesAt(row.scale);
        EXPECT_EQ(s.handle, row.handle) << row.scale;
        EXPECT_EQ(s.gap, row.gap) << row.scale;
        EXPECT_EQ(s.bar, row.bar) << row.scale;
        EXPECT_EQ(s.margin, row.margin) << row.scale;
        EXPECT_EQ(s.radiusHandle, row.radius) << row.scale;
    }
}

// Bit 0x2 stands for snapping and 0x4 for proportions. Alt flips both at once: flags 0x2 mean snap
// only, and with Alt they mean proportions only.
TEST(FrameDrag, AltInvertsEachOptionAndNoOptionsMeansBothOn) {
    struct Row {
        // When false the test passes a null pointer, which differs from flags of 0: null means
        // both options on, 0 means both off.
        bool hasFlags;
        uint32_t flags;
        bool alt, snap, proportions;
    };
    for (const Row& row : std::vector<Row>{{false, 0, false, true, true},
                                           {false, 0, true, false, false},
                                           {true, 0x2, false, true, false},
                                           {true, 0x2, true, false, true},
                                           {true, 0x4, false, false, true},
                                           {true, 0x0, true, true, true},
                                           {true, 0x6, true, false, false}}) {
        const f::DragOptions o = f::EffectiveOptions(row.hasFlags ? &row.flags : nullptr, row.alt);
        EXPECT_EQ(o.snap, row.snap) << row.flags << " alt " << row.alt;
        EXPECT_EQ(o.proportions, row.proportions) << row.flags << " alt " << row.alt;
    }
}

// The cursor travels by (10, 5) in each row, and only the edges that belong to the zone take that
// travel. For the top left corner, left goes from 100 to 110 and top from 100 to 105, while right
// and bottom stay.
TEST(FrameDrag, EachCornerMovesItsOwnEdgesAndTheMoveZoneTheWhole) {
    struct Row {
        f::Zone zone;
        WindowRect after;
    };
    const WindowRect start{100, 100, 300, 250};
    for (const Row& row : std::vector<Row>{{f::kZoneTopLeft, {110, 105, 300, 250}},
                                           {f::kZoneTopRight, {100, 105, 310, 250}},
                                           {f::kZoneBottomRight, {100, 100, 310, 255}},
                                           {f::kZoneBottomLeft, {110, 100, 300, 255}},
                                           {f::kZoneMove, {110, 105, 310, 255}}}) {
        // The press is far from the frame on purpose: the result must come from the travel, not
        // from the cursor's place.
        DragRig rig(row.zone, start, {500, 400});
        const f::DragStep step = rig.MoveTo({510, 405});
        EXPECT_EQ(step.kind, row.zone == f::kZoneMove ? f::DragStep::kMove : f::DragStep::kResize) << row.zone;
        EXPECT_EQ(step.window, row.after) << row.zone;
    }
}

// Hover is reported only while the button is up. With the button down, a missing zone or a missing
// capture each ends in kNothing.
TEST(FrameDrag, WithoutCaptureOrZoneOnlyAHoverWithTheButtonUp) {
    f::DragState state;
    f::DragInput in;
    in.cursor = {40, 50};
    in.leftDown = false;
    EXPECT_EQ(f::Drag(state, in).kind, f::DragStep::kHover);
    in.leftDown = true;
    EXPECT_EQ(f::Drag(state, in).kind, f::DragStep::kNothing);
    state.zone = f::kZoneMove;
    in.captured = false;
    EXPECT_EQ(f::Drag(state, in).kind, f::DragStep::kNothing);
    // The cursor is remembered although no step did anything, so a drag that begins later measures
    // its travel from here and does not jump.
    EXPECT_EQ(state.lastCursor.x, 40);
}

// The pan is the travel since the previous step, not since the press: first (7, -3), then from
// {507, 397} to {490, 410} it is (-17, 13).
TEST(FrameDrag, CtrlInTheMoveZonePansAndNeverMovesTheFrame) {
    DragRig rig(f::kZoneMove, {100, 100, 300, 250}, {500, 400});
    rig.ctrl = true;
    for (const Point cursor : {Point{507, 397}, Point{490, 410}}) {
        // Copied before the step, because Drag moves lastCursor on to the new cursor.
        const Point before = rig.state.lastCursor;
        const f::DragStep step = rig.MoveTo(cursor);
        EXPECT_EQ(step.kind, f::DragStep::kPan);
        EXPECT_EQ(step.pan.x, cursor.x - before.x);
        EXPECT_EQ(step.pan.y, cursor.y - before.y);
        EXPECT_EQ(rig.window, (WindowRect{100, 100, 300, 250}));
    }
    // Ctrl on a corner resizes as usual.
    DragRig corner(f::kZoneBottomRight, {100, 100, 300, 250}, {300, 250});
    corner.ctrl = true;
    EXPECT_EQ(corner.MoveTo({310, 260}).kind, f::DragStep::kResize);
}

// While the edge is held, the reference stays at the last cursor that moved it freely. From 80 to
// 60 the width would be 10, so right stops at 50 + 24 = 74 and the reference stays 80. At 82 the
// travel is 2, and right becomes 76.
TEST(FrameDrag, ACornerDraggedPastTheOppositeEdgeStopsAtTheMinimumAndMovesAgainOnlyPastWhereItStopped) {
    // The right edge at 100, the left at 50; the minimum is 24.
    DragRig rig(f::kZoneBottomRight, {50, 50, 100, 150}, {100, 150});
    struct Row {
        int cursorX;
        int right;
    };
    for (const Row& row : std::vector<Row>{{80, 80},   // free
                                           {60, 74},   // held at the minimum; the reference stays at 80
                                           {20, 74},   // further past the opposite edge
                                           {-30, 74},
                                           {78, 74},   // back, not yet past 80
                                           {80, 74},   // at the reference: width 24 is still the minimum
                                           {82, 76},   // past it: the edge follows again
                                           {90, 84}}) {
        // All rows share one rig, so their order matters: each row starts from the edge and the
        // reference that the rows above left behind.
        rig.MoveTo({row.cursorX, 150});
        EXPECT_EQ(rig.window.right, row.right) << "cursor " << row.cursorX;
        EXPECT_EQ(rig.window.left, 50);
        EXPECT_EQ(rig.window.bottom, 150);
    }
}

// A travel of 500 pushes each dragged edge far past the opposite one. For the top left corner,
// left would be 700; it is held at 300 - 24 = 276.
TEST(FrameDrag, TheMinimumHoldsOnEveryCornerAndBothAxes) {
    for (const f::Zone zone : {f::kZoneTopLeft, f::kZoneTopRight, f::kZoneBottomRight, f::kZoneBottomLeft}) {
        DragRig rig(zone, {200, 200, 300, 300}, {0, 0});
        const bool left = zone == f::kZoneTopLeft || zone == f::kZoneBottomLeft;
        const bool top = zone == f::kZoneTopLeft || zone == f::kZoneTopRight;
        // The sign is chosen per axis so that each corner is pushed inwards: left and top edges go
        // up by 500, right and bottom edges go down by 500.
        rig.MoveTo({left ? 500 : -500, top ? 500 : -500});
        EXPECT_EQ(rig.window.right - rig.window.left, 24) << zone;
        EXPECT_EQ(rig.window.bottom - rig.window.top, 24) << zone;
        // The edge opposite the dragged one must not give way when the minimum is reached, or the
        // frame would be pushed along by the cursor.
        EXPECT_EQ(left ? rig.window.right : rig.window.left, left ? 300 : 200) << zone;
        EXPECT_EQ(top ? rig.window.bottom : rig.window.top, top ? 300 : 200) << zone;
    }
}

// A preview 1000 pixels wide: E runs from -M to 1000 + M, T = (1000 + 2M) / 50 = 20.
TEST(FrameSnap, TheBandOfAThousandPixelPreview) {
    // 1014 / 50 is 20.28, and the fraction is dropped.
    EXPECT_EQ(f::SnapBand({1000, 600}, kSizes.margin), 20);
    // The snap edges lie one margin outside the preview because they apply to the frame window,
    // which is that much larger than its layer. A window at -7 puts the layer's edge at 0.
    EXPECT_EQ(f::SnapEdges({1000, 600}, kSizes.margin), (WindowRect{-7, -7, 1007, 607}));
}

// The band includes its limit on both sides: a layer edge at 20 or -20 snaps to 0, one at 21 or
// -21 stays. With the option off, 20 stays too.
TEST(FrameSnap, AMovedLeftEdgeWithinTheBandLandsExactlyOnThePreviewsEdge) {
    struct Row {
        int layerLeft;  // where the drag puts the layer's left edge
        bool snap;
        int landed;
    };
    for (const Row& row : std::vector<Row>{{20, true, 0}, {21, true, 21}, {-20, true, 0}, {-21, true, -21},
                                           {1, true, 0}, {20, false, 20}}) {
        // The layer starts at 300; one step takes it to the row's place.
        const int m = kSizes.margin;
        // A new rig for each row, so no anchor from an earlier snap is left. The window is the
        // layer widened by the margin on all sides.
        DragRig rig(f::kZoneMove, {300 - m, 200 - m, 500 + m, 300 + m}, {400, 250});
        rig.options.snap = row.snap;
        // The layer starts at 300, so a target of 20 needs a travel of -280 and the cursor goes
        // from 400 to 120.
        rig.MoveTo({400 + row.layerLeft - 300, 250});
        EXPECT_EQ(rig.window.left + m, row.landed) << row.layerLeft << " snap " << row.snap;
        EXPECT_EQ(rig.window.right - rig.window.left, 200 + 2 * m) << "the move keeps the size";
    }
}

// In the move zone a snapped right or bottom edge takes the opposite edge along, so the size
// holds. The step brings the right edge to 995, and the snap adds 5 more.
TEST(FrameSnap, ARightAndBottomEdgeSnapByMovingTheFrame) {
    const int m = kSizes.margin;
    DragRig rig(f::kZoneMove, {700 - m, 400 - m, 990 + m, 590 + m}, {800, 500});
    rig.options.snap = true;
    rig.MoveTo({805, 505});  // right edge at 995, bottom at 595: both within 20 of 1000 and 600
    EXPECT_EQ(rig.window.right - m, 1000);
    EXPECT_EQ(rig.window.bottom - m, 600);
    EXPECT_EQ(rig.window.right - rig.window.left, 290 + 2 * m);
    // The anchor is the cursor's coordinate at the moment of the snap, not the edge's. Later steps
    // measure from it how far the cursor has gone.
    EXPECT_EQ(rig.state.anchors.right, 805);
    EXPECT_EQ(rig.state.anchors.bottom, 505);
}

// The anchor at 85 holds the edge for cursors from 65 to 105. At 64 the distance is 21, and the
// edge is placed at -21 at once. That is the first place outside the band, where a snap does not
// catch it again.
TEST(FrameSnap, ASnappedEdgeSticksUntilTheCursorLeavesTheBandThenJumpsClearOfIt) {
    const int m = kSizes.margin;
    DragRig rig(f::kZoneMove, {30 - m, 200 - m, 230 + m, 300 + m}, {100, 250});
    rig.options.snap = true;
    rig.MoveTo({85, 250});  // layer left 15: snaps to 0, anchored at 85
    EXPECT_EQ(rig.window.left + m, 0);
    EXPECT_EQ(rig.state.anchors.left, 85);
    struct Row {
        int cursorX;
        int layerLeft;
    };
    // Steps short enough to keep the edge within the band; within 20 of 85 it stays.
    for (const Row& row : std::vector<Row>{{95, 0}, {105, 0}, {90, 0}, {80, 0}, {70, 0}, {65, 0},
                                           {64, -21}}) {  // past it, moving left: T + 1 outside
        rig.MoveTo({row.cursorX, 250});
        EXPECT_EQ(rig.window.left + m, row.layerLeft) << "cursor " << row.cursorX;
    }
    // A released edge gives up its anchor. Left in place, it would keep describing a snap that no
    // longer holds.
    EXPECT_EQ(rig.state.anchors.left, f::kNotAnchored);
}

// The first step brings the layer's left edge from 10 to 5, which snaps to 0 with the anchor at
// 95. The cursor may then go as far as 115; at 116 it is 21 away and the edge lands at 21.
TEST(FrameSnap, ReleasedRightwardsTheEdgeLandsTPlusOneInsideAndAStillAxisStays) {
    const int m = kSizes.margin;
    DragRig rig(f::kZoneMove, {10 - m, 200 - m, 210 + m, 300 + m}, {100, 250});
    rig.options.snap = true;
    rig.MoveTo({95, 250});
    // The steps below say nothing about a release unless the edge is really snapped, so the test
    // stops here if it is not.
    ASSERT_EQ(rig.window.left + m, 0);
    rig.MoveTo({105, 250});
    rig.MoveTo({115, 250});
    EXPECT_EQ(rig.window.left + m, 0);
    rig.MoveTo({116, 250});  // 21 right of the anchor at 95
    EXPECT_EQ(rig.window.left + m, 21);
    // A step with no travel on the axis leaves a snapped edge where it is even far from its anchor.
    DragRig still(f::kZoneMove, {-m, 200 - m, 200 + m, 300 + m}, {100, 250});
    still.options.snap = true;
    // The anchor is set by hand, 90 away from the cursor at 100. Getting there by steps would
    // release the edge on the way.
    still.state.anchors.left = 10;
    // Only y changes. Without x travel there is no direction to jump in, so the edge keeps its
    // place although the anchor is dropped.
    still.MoveTo({100, 260});
    EXPECT_EQ(still.window.left + m, 0);
    EXPECT_EQ(still.state.anchors.left, f::kNotAnchored);
}

// Here the cursor's distance to the snap edge counts, not the corner's. Top left at {12, 18}: x is
// 12 + 7 = 19 from -7 and snaps, y is 18 + 7 = 25 away and stays at 100. The two axes are decided
// apart.
TEST(FrameSnap, ADraggedCornerSnapsByTheCursor) {
    struct Row {
        f::Zone zone;
        Point cursor;
        WindowRect after;
    };
    for (const Row& row : std::vector<Row>{{f::kZoneTopLeft, {12, 10}, {-7, -7, 500, 400}},
                                           {f::kZoneTopLeft, {12, 18}, {-7, 100, 500, 400}},
                                           {f::kZoneBottomRight, {990, 590}, {100, 100, 1007, 607}},
                                           {f::kZoneTopRight, {990, 30}, {100, 100, 1007, 400}}}) {
        DragRig rig(row.zone, {100, 100, 500, 400}, row.cursor);
        rig.options.snap = true;
        // The press was at the cursor's place: the corner stays, the snap moves it.
        const f::DragStep step = rig.MoveTo(row.cursor);
        EXPECT_EQ(step.window, row.after) << row.zone << " at " << row.cursor.x << "," << row.cursor.y;
    }
}

// The new width sets the height, whatever the height was before. The dragged horizontal edge is
// placed n less one margin from the fixed one: 100 + 185 - 7 = 278 for a bottom corner, 400 - 185
// + 7 = 222 for a top one.
TEST(FrameProportions, TheDraggedHorizontalEdgeFollowsTheSourceShape) {
    struct Row {
        f::Zone zone;
        WindowRect after;
    };
    // 16:9 source; the frame window becomes 330 wide: n = trunc(330 / (16 / 9)) = 185.
    for (const Row& row : std::vector<Row>{{f::kZoneBottomRight, {100, 100, 430, 100 + 185 - 7}},
                                           {f::kZoneTopRight, {100, 400 - 185 + 7, 430, 400}}}) {
        DragRig rig(row.zone, {100, 100, 400, 400}, {0, 0});
        rig.options.proportions = true;
        // The travel is horizontal only, so a change of top or bottom can come from nothing but
        // the proportions.
        rig.source = {1920, 1080};
        rig.MoveTo({30, 0});
        EXPECT_EQ(rig.window, row.after) << row.zone;
    }
    // No source size, or a text frame's 0: nothing changes.
    DragRig plain(f::kZoneBottomRight, {100, 100, 400, 400}, {0, 0});
    plain.options.proportions = true;
    // A shape of 0 to 0 has no ratio to follow, so the step is a plain resize by 30.
    plain.MoveTo({30, 0});
    EXPECT_EQ(plain.window, (WindowRect{100, 100, 430, 400}));
}

// The ratio is 1000, so a width of 300 asks for a height of 0. The minimum of 24 must therefore be
// applied after the proportions as well. The step has no travel, and the proportions are still
// worked out.
TEST(FrameProportions, AVeryWideSourceDoesNotTakeTheFrameBelowItsMinimum) {
    DragRig rig(f::kZoneBottomRight, {100, 100, 400, 400}, {0, 0});
    rig.options.proportions = true;
    rig.source = {10000, 10};
    rig.MoveTo({0, 0});
    EXPECT_EQ(rig.window.bottom - rig.window.top, 24);
}

TEST(FrameRadius, AHandleGivesARadiusBetweenZeroAndHalfTheHeight) {
    // The factor is about 3.414. An arc of radius r meets the corner's diagonal at r - r / sqrt(2)
    // from each side, which is r / k, so multiplying the handle's offset by k gives the radius
    // back.
    constexpr double k = 1.414213562373095 / 0.4142135623730949;
    struct Row {
        f::Zone zone;
        Point point;
        double radius;
    };
    const SizeI frame{300, 100};
    // The handle's own 12 pixels come off first: x 22 leaves 10. On the right side x is counted
    // from the frame's right edge, 300 - 280 - 12 = 8. In the top right row the 5 is 17 - 12,
    // taken from y. Results below 0 become 0, and those above half the height of 100 become 50.
    for (const Row& row : std::vector<Row>{{f::kZoneRadiusTopLeft, {22, 5}, 10 * k},
                                           {f::kZoneRadiusBottomLeft, {22, 90}, 10 * k},
                                           {f::kZoneRadiusTopRight, {280, 17}, 5 * k},
                                           {f::kZoneRadiusBottomRight, {280, 90}, 8 * k},
                                           {f::kZoneRadiusTopLeft, {12, 5}, 0},
                                           {f::kZoneRadiusTopLeft, {0, 5}, 0},
                                           {f::kZoneRadiusTopLeft, {-40, 5}, 0},
                                           {f::kZoneRadiusTopLeft, {200, 5}, 50},
                                           {f::kZoneRadiusBottomRight, {-100, 5}, 50}}) {
        EXPECT_DOUBLE_EQ(f::RadiusAt(row.zone, row.point, frame, kSizes.radiusHandle), row.radius)
            << row.zone << " at " << row.point.x << "," << row.point.y;
    }
}

// The radius loses its fraction, so 33.9 is stored as 33. The rows also fix the order of the four
// values: top left, top right, bottom right, bottom left.
TEST(FrameRadius, WithAltOnlyTheDraggedCornerElseAllFour) {
    struct Row {
        f::Zone zone;
        bool alt;
        CornerRadii after;
    };
    for (const Row& row : std::vector<Row>{{f::kZoneRadiusTopLeft, false, {33, 33, 33, 33}},
                                           {f::kZoneRadiusBottomRight, false, {33, 33, 33, 33}},
                                           {f::kZoneRadiusTopLeft, true, {33, 2, 3, 4}},
                                           {f::kZoneRadiusTopRight, true, {1, 33, 3, 4}},
                                           {f::kZoneRadiusBottomRight, true, {1, 2, 33, 4}},
                                           {f::kZoneRadiusBottomLeft, true, {1, 2, 3, 33}}}) {
        // Four different values, so a write to the wrong corner shows.
        CornerRadii radii{1, 2, 3, 4};
        f::ApplyRadius(radii, row.zone, 33.9, row.alt);
        EXPECT_EQ(radii, row.after) << row.zone << " alt " << row.alt;
    }
}

// A radius follows from where the cursor is in the frame, not from its travel. The reference
// therefore stays at the press point, 120, while the cursor is at 140.
TEST(FrameRadius, ARadiusDragKeepsTheReferencePointAndTheFrame) {
    DragRig rig(f::kZoneRadiusTopLeft, {100, 100, 400, 200}, {120, 110});
    const f::DragStep step = rig.MoveTo({140, 110});
    EXPECT_EQ(step.kind, f::DragStep::kRadius);
    EXPECT_EQ(rig.state.lastCursor.x, 120);
    EXPECT_EQ(rig.window, (WindowRect{100, 100, 400, 200}));
}

// Each radius is cut to half of the smaller side, with the fraction dropped: 100 x 25 allows 12.
// Radii already below the limit keep their value, and a width of 0 makes all of them 0.
TEST(FrameRadius, AfterAResizeEveryRadiusFitsHalfTheInnerWidthThenHeight) {
    struct Row {
        int width, height;
        CornerRadii after;
    };
    for (const Row& row : std::vector<Row>{{100, 100, {10, 40, 50, 50}},
                                           {60, 100, {10, 30, 30, 30}},
                                           {100, 25, {10, 12, 12, 12}},
                                           {0, 100, {0, 0, 0, 0}}}) {
        CornerRadii radii{10, 40, 50, 90};
        f::CapRadii(radii, row.width, row.height);
        EXPECT_EQ(radii, row.after) << row.width << "x" << row.height;
    }
}

// The shrunk rectangle is P, 24 pixels in on each side. A frame counts as outside once it has no
// pixel in P: a right edge at 123 is out and 124 is not, a left edge at 1076 is out and 1075 is
// not. A frame that covers P entirely is inside.
TEST(FrameDrop, OutsideThePreviewShrunkByTwiceTheHandle) {
    const WindowRect preview{100, 100, 1100, 700};  // P = {124, 124, 1076, 676}
    struct Row {
        WindowRect frame;
        bool outside;
    };
    for (const Row& row : std::vector<Row>{{{0, 0, 123, 300}, true},
                                           {{0, 0, 124, 300}, false},
                                           {{1076, 200, 1300, 300}, true},
                                           {{1075, 200, 1300, 300}, false},
                                           {{300, 0, 400, 123}, true},
                                           {{300, 676, 400, 800}, true},
                                           {{300, 675, 400, 800}, false},
                                           {{-500, -500, 2000, 2000}, false}}) {
        EXPECT_EQ(f::DroppedOutside(row.frame, preview, 12), row.outside)
            << row.frame.left << "," << row.frame.top << "," << row.frame.right << "," << row.frame.bottom;
    }
}

// Ctrl outranks Shift: both together give the same 6 and 5 as Ctrl alone. A negative delta gives
// the opposite pair. With Shift the two codes are equal; in the other rows they differ.
TEST(FrameWheel, GesturesAndTheirScrollCodes) {
    namespace pui = platform::ui;
    struct Row {
        bool horizontal;
        pui::WParam keys;
        int delta, code, scroll;
    };
    for (const Row& row : std::vector<Row>{{false, pui::MK_CONTROL, 120, 6, 5},
                                           {false, pui::MK_CONTROL, -120, 5, 6},
                                           {false, pui::MK_CONTROL | pui::MK_SHIFT, 120, 6, 5},
                                           {false, pui::MK_SHIFT, 120, 1, 1},
                                           {false, pui::MK_SHIFT, -120, 2, 2},
                                           {false, 0, 120, 4, 3},
                                           {false, 0, -120, 3, 4},
                                           {true, 0, 120, 2, 1},
                                           {true, 0, -120, 1, 2}}) {
        const f::WheelGesture g = f::WheelGestureOf(row.horizontal, row.keys, row.delta);
        EXPECT_EQ(g.code, row.code) << row.keys << " " << row.delta;
        EXPECT_EQ(g.scroll, row.scroll) << row.keys << " " << row.delta;
    }
}

// The first accepted gesture holds the quiet time, and only its own code passes until that ends. A
// refused code does not take its place: after 3 is refused, 4 is still accepted.
TEST(FrameWheel, WithinTheQuietTimeOnlyTheFirstGestureCounts) {
    f::WheelDebounce debounce;
    EXPECT_TRUE(debounce.Accept(4));   // up
    EXPECT_FALSE(debounce.Accept(3));  // down right after: swallowed
    EXPECT_TRUE(debounce.Accept(4));   // the same gesture goes on
    EXPECT_FALSE(debounce.Accept(6));
    // The end of the quiet time is reported from outside, so the test needs no clock. After it,
    // the next code is free again, whatever it is.
    debounce.QuietTimeOver();
    EXPECT_TRUE(debounce.Accept(3));
}

// Part seconds are dropped, so 59999 ms is still 59 seconds. 3725000 ms is 3725 s, or 1 h 2 min 5
// s. Hours are not wrapped into days: the largest 32-bit value gives 1193.
TEST(FrameMedia, TimeTexts) {
    struct Row {
        uint32_t ms;
        const char* text;
    };
    for (const Row& row : std::vector<Row>{{0, "00:00:00"}, {999, "00:00:00"}, {3725000, "01:02:05"},
                                           {59999, "00:00:59"}, {4294967295u, "1193:02:47"}})
        EXPECT_EQ(f::MediaTimeText(row.ms), row.text) << row.ms;
}

TEST(FrameMedia, LayoutAtBothScales) {
    const CornerRadii none{0, 0, 0, 0};
    const f::MediaFrameLayout l = f::LayOutMediaFrame({614, 374}, none, 0.5f, 100);
    EXPECT_EQ(l.inner, (ui::Bounds{7, 7, 600, 360}));
    // Corner handles are centred on the layer's corners: its right edge is at 607, and half a
    // handle less gives 601.
    EXPECT_EQ(l.corners[2], (ui::Bounds{601, 361, 12, 12}));
    EXPECT_EQ(l.radii[0], (ui::Bounds{12, 12, 12, 12}));
    EXPECT_EQ(l.radii[2], (ui::Bounds{588, 348, 12, 12}));
    // A = 40: bar {48, 374 - 6 - 10 - 40 - 2, 614 - 80 - 12 - 4, 40}
    EXPECT_EQ(l.bar, (ui::Bounds{48, 316, 518, 40}));
    // The track starts 124 into the bar, 48 + 124 = 172, and gives up 124 at each end: 518 - 248 =
    // 270.
    EXPECT_EQ(l.track, (ui::Bounds{172, 334, 270, 4}));
    // At progress 0.5 the filled part is half the track, 135. It starts one pixel earlier on both
    // axes and is one pixel higher than the track.
    EXPECT_EQ(l.progress, (ui::Bounds{171, 333, 135, 5}));
    EXPECT_EQ(l.play, (ui::Bounds{64, 328, 16, 16}));
    // The two buttons mirror each other, each 16 from its end of the bar: 48 + 518 - 16 - 16 =
    // 534.
    EXPECT_EQ(l.loop, (ui::Bounds{534, 328, 16, 16}));
    EXPECT_EQ(l.durationText.x, 48 + 270 + 124 + 16);
    const f::MediaFrameLayout big = f::LayOutMediaFrame({920, 560}, {20, 0, 0, 0}, 0.0f, 150);
    EXPECT_EQ(big.inner, (ui::Bounds{10, 10, 900, 540}));
    EXPECT_EQ(big.bar.height, 60);
    EXPECT_EQ(big.progress.width, 0);
    // The handle moves inwards with its corner's radius: 20 - 14.14 is cut to 5, plus the handle
    // size 18 gives 23. RadiusAt does the reverse.
    EXPECT_EQ(big.radii[0].x, static_cast<int>(20 - 20 / 1.414213562373095) + 18);
}

// The frame is built around a layer and then laid out from its size alone. The inner rectangle
// must land on the same layer again; if the two functions used different margins, the layer would
// shift when its frame is shown.
TEST(FrameToolbar, TheLayerRectangleFoundByTheLayoutIsTheOneAskedFor) {
    for (const int scale : {100, 150}) {
        const f::FrameSizes s = f::FrameSizesAt(scale);
        const WindowRect layer{100, 120, 400, 220};
        const WindowRect window = f::ToolbarFrameAround(layer, s);
        const f::ToolbarFrameLayout l =
            f::LayOutToolbarFrame({window.right - window.left, window.bottom - window.top}, scale);
        EXPECT_EQ(window.left + l.inner.x, layer.left) << scale;
        EXPECT_EQ(window.top + l.inner.y, layer.top) << scale;
        EXPECT_EQ(l.inner.width, layer.right - layer.left) << scale;
        EXPECT_EQ(l.inner.height, layer.bottom - layer.top) << scale;
        EXPECT_EQ(l.toolbar, (ui::Bounds{s.margin, 0, 300, s.bar})) << scale;
        EXPECT_EQ(l.corners[0].x + s.handle / 2, l.inner.x) << scale;
        EXPECT_EQ(l.corners[2].y + s.handle / 2, l.inner.y + l.inner.height) << scale;
        const WindowRect media = f::MediaFrameAround(layer, s);
        const f::MediaFrameLayout ml = f::LayOutMediaFrame({media.right - media.left, media.bottom - media.top},
                                                           {0, 0, 0, 0}, 0, scale);
        EXPECT_EQ(media.left + ml.inner.x, layer.left) << scale;
        EXPECT_EQ(ml.inner.width, layer.right - layer.left) << scale;
    }
}

// The bar's own width replaces the band's 300. It is kept in the preview sideways first: 800 - 576
// = 224 is the furthest left edge. When y is negative it goes 12 below the layer, 100 + 12 = 112.
// With the layer's bottom at 420 it would end at 468, past 450, so it goes to 0.
TEST(FrameToolbar, TheBarKeepsItsWidthInsideThePreviewBesideANarrowLayer) {
    const SizeI preview{800, 450};
    const struct {
        ui::Bounds band;  // the band above the layer
        int barWidth;
        int layerBottom;
        ui::Bounds placed;
    } cases[] = {
        {{100, 200, 300, 36}, 576, 300, {100, 200, 576, 36}},  // narrow layer: the bar reaches past it
        {{400, 200, 300, 36}, 576, 300, {224, 200, 576, 36}},  // moved left to end at the right edge
        {{-50, 200, 300, 36}, 200, 300, {0, 200, 200, 36}},    // a layer half off the left edge
        {{100, 200, 300, 36}, 900, 300, {0, 200, 900, 36}},    // wider than the preview: from its left
        {{100, -30, 300, 36}, 576, 100, {100, 112, 576, 36}},  // no room above: below the layer
        {{100, -30, 300, 36}, 576, 420, {100, 0, 576, 36}},    // nor below: at the top
        {{100, 0, 300, 36}, 576, 100, {100, 0, 576, 36}},      // just room above
    };
    for (const auto& c : cases)
        EXPECT_EQ(f::ToolbarInPreview(c.band, c.barWidth, c.layerBottom, preview, 12), c.placed)
            << c.band.x << "," << c.band.y << " " << c.barWidth;
}

TEST(FramePlacement, ACanvasRectangleOnThePreviewAndTheFramesAroundIt) {
    // The input is x, y, width and height, and each is scaled and cut by itself: 50.5 to 50 and
    // 150.5 to 150. The right edge is therefore 200, not the 201 that scaling 402 would give.
    const WindowRect layer = f::CanvasToPreview({101, 51, 301, 201}, 0.5f);
    EXPECT_EQ(layer, (WindowRect{50, 25, 50 + 150, 25 + 100}));
    // A scale of 0 gives an empty rectangle, so callers need no check of their own before a scale
    // is known.
    EXPECT_EQ(f::CanvasToPreview({100, 100, 200, 200}, 0.0f), (WindowRect{0, 0, 0, 0}));
    const f::FrameSizes s = f::FrameSizesAt(150);  // M 10, G 18, B 54
    EXPECT_EQ(f::MediaFrameAround(layer, s), (WindowRect{40, 15, 210, 135}));
    // The toolbar frame reaches a gap and a bar above the layer, so its top may be negative: 25 -
    // 18 - 54 = -47. Below it leaves 20, where the media frame leaves 10.
    EXPECT_EQ(f::ToolbarFrameAround(layer, s), (WindowRect{40, 25 - 18 - 54, 210, 125 + 20}));
}

TEST(FrameToolbar, TheSizeListShowsTheStoredSizeAtTheScreensScale) {
    EXPECT_EQ(f::SizeEntryOf(36, 150), "24");
    EXPECT_EQ(f::SizeEntryOf(36, 100), "36");
    EXPECT_EQ(f::SizeEntryOf(13, 125), "10");
}

}  // namespace
