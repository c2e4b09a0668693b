/*
 * Turns sizes, cursor steps and channel states into rectangles, hit codes, colour ids and words.
 * The ratio from PreviewAspect is meant for PlaceMiniWindow and DragMiniWindow, which both derive
 * the height from the width through HeightFor. A stream state becomes a colour in two steps,
 * MiniKindOfState and then MiniColorIdOfKind, so a light needs to hold only the kind.
 */
#include "view/mainwindow/mini_window_layout.h"

#include <cmath>

#include "broadcast/stream_channel.h"

namespace ui {

namespace {

constexpr double kDefaultAspect = 16.0 / 9.0;

// Truncates towards zero and divides by the aspect, so callers rule out a zero aspect first.
int HeightFor(int width, double aspect) { return static_cast<int>(width / aspect); }

}  // namespace

double PreviewAspect(int previewWidth, int previewHeight) {
    if (previewWidth <= 0 || previewHeight <= 0) return kDefaultAspect;
    return static_cast<double>(previewWidth) / previewHeight;
}

MiniPlacement PlaceMiniWindow(const std::optional<Bounds>& saved, int workWidth, int workHeight, double aspect,
                              int minimumWidth) {
    // The negated comparison also catches NaN, which fails every comparison; infinity would give a
    // height of 0.
    if (!(aspect > 0.0) || !std::isfinite(aspect)) aspect = kDefaultAspect;
    if (workWidth <= 0 || workHeight <= 0) return {{0, 0, minimumWidth, HeightFor(minimumWidth, aspect)}, std::nullopt};
    Bounds b;
    if (!saved) {
        // With a 1920 x 1080 work area and an aspect of 2: width 480, y 108, x 1920 - 108 - 480 =
        // 1332, height 240.
        b.width = static_cast<int>(workWidth * 0.25);
        b.y = static_cast<int>(workHeight * 0.1);
        b.x = workWidth - b.y - b.width;
        b.height = HeightFor(b.width, aspect);
        return {b, b};
    }
    b = *saved;
    // A partly hidden window stays put: width 480 at x -100 is kept, at x -500 it moves to 0. The
    // saved size is not changed.
    if (b.x + b.width < 0) b.x = 0;
    if (b.y + b.height < 0) b.y = 0;
    if (b.x > workWidth) b.x = workWidth - b.width;
    if (b.y > workHeight) b.y = workHeight - b.height;
    return {b, b};
}

Bounds DragMiniWindow(const Bounds& current, int mode, int dx, int dy, int minimumWidth, int maximumWidth,
                      double aspect, bool altHeld) {
    Bounds b = current;
    switch (mode) {
    case kMiniDragBottomLeft:
        // Taking dx off the width and adding it to x keeps the right edge still: x 100, width 400,
        // dx 30 gives x 130, width 370. A refused step drops dy too.
        if (minimumWidth < b.width - dx && b.width - dx < maximumWidth) {
            b.width -= dx;
            b.x += dx;
            b.height += dy;
        }
        break;
    case kMiniDragBottomRight:
        if (minimumWidth < b.width + dx && b.width + dx < maximumWidth) {
            b.width += dx;
            b.height += dy;
        }
        break;
    case kMiniDragMove:
        b.x += dx;
        b.y += dy;
        break;
    default:
        return b;
    }
    // Replaces the height that dy produced above, so dy counts only with Alt held or without a
    // usable aspect.
    if (!altHeld && aspect > 0.0) b.height = HeightFor(b.width, aspect);
    return b;
}

int MiniHitTest(int x, int y, int clientWidth, int clientHeight, int grip) {
    const bool bottom = y >= clientHeight - grip && y < clientHeight;
    // Tested first, so the left grip wins where a narrow client area makes the two overlap.
    if (bottom && x >= 0 && x < grip) return kMiniHitBottomLeft;
    if (bottom && x >= clientWidth - grip && x < clientWidth) return kMiniHitBottomRight;
    return kMiniHitClient;
}

std::vector<Bounds> ArrangeMiniIndicators(int areaWidth, int areaHeight, int count) {
    std::vector<Bounds> squares;
    // An area 1000 wide gives side 20 and step 24, so the squares start at x 960, 936, 912. Below
    // a width of 50 the side truncates to 0.
    const int side = static_cast<int>(areaWidth * 0.02);
    const int step = side + static_cast<int>(side * 0.2);
    for (int i = 0; i < count; ++i) squares.push_back({areaWidth - 2 * side - i * step, areaHeight - 2 * side, side, side});
    return squares;
}

int MiniKindOfState(int state) {
    switch (state) {
    case ChannelState::kConnecting:
    case ChannelState::kDisconnecting: return kMiniKindYellow;
    case ChannelState::kStreaming:
    case ChannelState::kStreamingToo: return kMiniKindGreen;
    case ChannelState::kPaused: return kMiniKindBlue;
    case ChannelState::kError:
    case ChannelState::kErrorToo: return kMiniKindRed;
    default: return kMiniKindNone;
    }
}

int MiniColorIdOfKind(int kind) {
    switch (kind) {
    case kMiniKindGreen: return 5;
    case kMiniKindYellow: return 7;
    case kMiniKindRed: return 4;
    case kMiniKindBlue: return 6;
    default: return 3;
    }
}

std::string MiniStateText(int state, const std::string& message) {
    switch (state) {
    case ChannelState::kConnecting: return "connecting";
    case ChannelState::kStreaming:
    case ChannelState::kStreamingToo: return "streaming";
    case ChannelState::kPaused: return "paused";
    case ChannelState::kDisconnecting: return "disconnecting";
    case ChannelState::kError:
    case ChannelState::kErrorToo: return message.empty() ? "error" : message;
    default: return "closed";
    }
}

}  // namespace ui
