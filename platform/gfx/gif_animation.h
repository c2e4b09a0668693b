#pragma once
// An animated GIF shown picture by picture, composed as the file says: each frame is drawn over
// what the frames before it left on a canvas of the GIF's logical screen size (its transparent
// pixels show what lies beneath), then its disposal method decides what the next frame finds:
// the frame stays (none, keep), its rectangle goes back to the background (transparent, or the
// file's background colour for a frame without a transparent colour), or to what it covered
// (restore to previous). The canvas starts as the first frame's background. Each frame shows for
// its stored delay, at least kMinDelayMs. The file is read once, by GifDecoder; frames are
// composed when asked, in order: asking for frame 0 or an earlier frame starts from the
// beginning, asking for a later one composes the frames in between.
//
//   platform::gfx::GifAnimation gif;
//   if (gif.Open(path)) {
//       platform::gfx::Surface picture(gif.ScreenSize().width, gif.ScreenSize().height);
//       std::optional<int> delayMs;
//       for (int i = 0; i < gif.FrameCount(); ++i)
//           if (gif.Compose(i, picture.View(), delayMs)) Show(picture, delayMs.value_or(100));
//   }
//
// One thread at a time; the object holds no lock.
#include <optional>
#include <string>

#include "platform/gfx/gif_decoder.h"
#include "platform/gfx/image.h"

namespace platform::gfx {

class GifAnimation {
public:
    static constexpr int kMinDelayMs = 10;

    // False when the file is missing or not a readable GIF; the animation is then empty.
    bool Open(const std::string& path);

    // {0, 0} while empty.
    SizeI ScreenSize() const { return screen_; }
    int FrameCount() const { return decoder_.FrameCount(); }

    // Copies the picture as it stands once frame `index` is drawn into `target`, which must have
    // the screen size: premultiplied BGRA. delayMs gets the frame's display time, or nothing when
    // the frame stores none. False (target undefined) for a bad index, a damaged frame or a
    // target of another size; a damaged frame draws nothing for the frames after it.
    bool Compose(int index, ImageView target, std::optional<int>& delayMs);

private:
    bool DrawNext();
    void Dispose();

    GifDecoder decoder_;
    SizeI screen_;
    Surface canvas_;        // the picture once frame drawn_ is on it
    Surface covered_;       // what frame drawn_ covered, while its disposal restores it
    AnimationFrame frame_;  // frame drawn_ (its pixels are allocated once)
    RectI placed_;          // its rectangle, cut to the screen
    int drawn_ = -1;        // -1: nothing drawn yet
};

}  // namespace platform::gfx
