#include "view/mainwindow/main_window_placement.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace ui {

namespace {

constexpr int kMinimumDisplayWidth = 1280;
constexpr int kMinimumDisplayHeight = 800;

uint32_t DownToEven(uint32_t value) { return value & ~1u; }

// Half of the room left beside the window, none when the window fills it.
int CentreOffset(int room, uint32_t size) {
    return static_cast<uint32_t>(room) > size ? static_cast<int>((static_cast<uint32_t>(room) - size) >> 1) : 0;
}

}  // namespace

MainWindowPlacement PlaceMainWindow(int designedWidth, int designedHeight, int workWidth, int workHeight,
                                    int monitorWidth, int monitorHeight) {
    MainWindowPlacement placement;
    if (monitorWidth < kMinimumDisplayWidth || monitorHeight < kMinimumDisplayHeight) {
        char text[1024];
        std::snprintf(text, sizeof text,
                      "Your display doesn't meet minimum requirements.\nMinimum required display size is "
                      "1280x800. Your display has size %dx%d.\n\nWe cannot guarantee adequate program "
                      "behaviour at current display resolution.",
                      monitorWidth, monitorHeight);
        placement.warning = text;
    }
    // The sides are compared as unsigned values, as the window system's sizes are.
    const auto width = static_cast<uint32_t>(designedWidth);
    const auto height = static_cast<uint32_t>(designedHeight);
    const uint32_t widthLimit = std::min(width, static_cast<uint32_t>(static_cast<int>(workWidth * 0.9)));
    const uint32_t heightLimit = std::min(height, static_cast<uint32_t>(static_cast<int>(workHeight * 0.9)));
    uint32_t cx = widthLimit;
    uint32_t cy = heightLimit;
    if (cy < height) {
        cy = DownToEven(cy);
        cx = DownToEven(static_cast<uint32_t>(static_cast<float>(cy) / static_cast<float>(height) *
                                              static_cast<float>(width)));
    }
    // Fitted by its height the window can still be too wide for a narrow work area: then the
    // width decides, so that neither side exceeds 90 % of the work area.
    if (cx > widthLimit || (cy == height && cx < width)) {
        cx = DownToEven(widthLimit);
        cy = DownToEven(static_cast<uint32_t>(static_cast<float>(cx) / static_cast<float>(width) *
                                              static_cast<float>(height)));
    }
    placement.width = static_cast<int>(cx);
    placement.height = static_cast<int>(cy);
    placement.x = CentreOffset(workWidth, cx);
    placement.y = CentreOffset(workHeight, cy);
    return placement;
}

}  // namespace ui
