#include "platform/gfx/gif_animation.h"

#include <algorithm>
#include <cstring>

namespace platform::gfx {

bool GifAnimation::Open(const std::string& path) {
    const bool opened = decoder_.Open(path);
    screen_ = opened ? decoder_.CanvasSize() : SizeI{};
    return opened;
}

bool GifAnimation::Compose(int index, ImageView target, std::optional<int>& delayMs) {
    if (screen_.width <= 0 || target.Empty() || SizeI{target.width, target.height} != screen_) return false;
    if (!decoder_.DecodeFrame(index, frame_)) return false;
    for (int y = 0; y < target.height; ++y) std::memset(target.Row(y), 0, size_t(target.width) * 4);
    // A frame may reach past the screen: only the part on it is drawn.
    const RectI placed = RectI{frame_.left, frame_.top, frame_.pixels.Width(), frame_.pixels.Height()}.Intersect(
        {0, 0, screen_.width, screen_.height});
    for (int y = 0; y < placed.height; ++y) {
        const uint8_t* from = frame_.pixels.Row(placed.y - frame_.top + y) + 4 * (placed.x - frame_.left);
        std::memcpy(target.Row(placed.y + y) + 4 * placed.x, from, size_t(placed.width) * 4);
    }
    delayMs.reset();
    if (frame_.delayMs >= 0) delayMs = std::max(kMinDelayMs, frame_.delayMs);
    return true;
}

}  // namespace platform::gfx
