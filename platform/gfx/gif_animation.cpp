/*
 * Replays a GIF's frames onto one persistent canvas and copies the picture out on request. Compose
 * repeats DrawNext until the wanted frame is reached; each step lets Dispose undo the previous
 * frame, then decodes and blends the next. frame_, placed_ and covered_ carry one step's results
 * into the following Dispose.
 */
#include "platform/gfx/gif_animation.h"

#include <algorithm>
#include <cstring>

namespace platform::gfx {
namespace {

// No clipping here or in CopyRect: rect must lie inside the picture. An empty rect writes nothing.
void Fill(ImageView picture, const RectI& rect, uint32_t bgra) {
    for (int y = rect.y; y < rect.y + rect.height; ++y) {
        uint8_t* row = picture.Row(y) + 4 * rect.x;
        for (int x = 0; x < rect.width; ++x) std::memcpy(row + 4 * x, &bgra, 4);
    }
}

void CopyRect(ConstImageView from, ImageView to, const RectI& rect) {
    for (int y = rect.y; y < rect.y + rect.height; ++y)
        std::memcpy(to.Row(y) + 4 * rect.x, from.Row(y) + 4 * rect.x, size_t(rect.width) * 4);
}

}  // namespace

bool GifAnimation::Open(const std::string& path) {
    const bool opened = decoder_.Open(path);
    screen_ = opened ? decoder_.CanvasSize() : SizeI{};
    drawn_ = -1;
    return opened;
}

void GifAnimation::Dispose() {
    switch (frame_.disposal) {
    case Disposal::RestoreBackground: Fill(canvas_.View(), placed_, frame_.background); break;
    case Disposal::RestorePrevious: CopyRect(covered_.View(), canvas_.View(), placed_); break;
    case Disposal::Unspecified:
    case Disposal::Keep: break;
    }
}

bool GifAnimation::DrawNext() {
    // Must precede DecodeFrame, which overwrites the disposal and background of the previous
    // frame.
    if (drawn_ >= 0) Dispose();
    const int index = ++drawn_;
    const bool decoded = decoder_.DecodeFrame(index, frame_);
    // Done after decoding because the background comes from frame 0, and even when that fails,
    // since Resize leaves the contents undefined.
    if (index == 0) {
        canvas_.Resize(screen_.width, screen_.height);
        Fill(canvas_.View(), {0, 0, screen_.width, screen_.height}, decoded ? frame_.background : 0);
    }
    if (!decoded) {
        // A damaged frame draws nothing and leaves the canvas to the frames after it.
        frame_.disposal = Disposal::Unspecified;
        placed_ = {};
        return false;
    }
    // A frame may reach past the screen: only the part on it is drawn.
    placed_ = RectI{frame_.left, frame_.top, frame_.pixels.Width(), frame_.pixels.Height()}.Intersect(
        {0, 0, screen_.width, screen_.height});
    if (frame_.disposal == Disposal::RestorePrevious) {
        covered_.Resize(screen_.width, screen_.height);
        CopyRect(canvas_.View(), covered_.View(), placed_);
    }
    // GIF pixels are opaque or transparent: a transparent one leaves the canvas as it is.
    for (int y = 0; y < placed_.height; ++y) {
        // placed_ is in canvas coordinates. A frame 20 wide at left 90 on a 100 wide screen gives
        // x 90, width 10: ten pixels per row are blended.
        const uint8_t* from = frame_.pixels.Row(placed_.y - frame_.top + y) + 4 * (placed_.x - frame_.left);
        uint8_t* to = canvas_.Row(placed_.y + y) + 4 * placed_.x;
        for (int x = 0; x < placed_.width; ++x, from += 4, to += 4)
            if (from[3] != 0) std::memcpy(to, from, 4);
    }
    return true;
}

bool GifAnimation::Compose(int index, ImageView target, std::optional<int>& delayMs) {
    if (screen_.width <= 0 || target.Empty() || SizeI{target.width, target.height} != screen_) return false;
    if (index < 0 || index >= FrameCount()) return false;
    // Disposal can't be run backwards, so after frame 5 a request for 5 or 3 replays from 0, while
    // 7 draws just 6 and 7.
    if (index <= drawn_) drawn_ = -1;
    bool drawn = true;
    while (drawn_ < index) drawn = DrawNext();
    if (!drawn) return false;
    CopyRect(canvas_.View(), target, {0, 0, screen_.width, screen_.height});
    delayMs.reset();
    if (frame_.delayMs >= 0) delayMs = std::max(kMinDelayMs, frame_.delayMs);
    return true;
}

}  // namespace platform::gfx
