#pragma once
// An animated GIF shown picture by picture: frame i is drawn alone at its own position on a
// fully transparent canvas of the GIF's logical screen size, and earlier frames are not kept
// underneath it (the disposal methods play no part). Each frame shows for its stored delay, at
// least kMinDelayMs. The file is read once, by GifDecoder; each picture is composed when asked.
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

    // Draws frame `index` into `target`, which must have the screen size: premultiplied BGRA,
    // transparent outside the frame's rectangle. delayMs gets the frame's display time, or
    // nothing when the frame stores none. False (target undefined) for a bad index, a damaged
    // frame or a target of another size.
    bool Compose(int index, ImageView target, std::optional<int>& delayMs);

private:
    GifDecoder decoder_;
    SizeI screen_;
    AnimationFrame frame_;  // kept so that its pixels are allocated once
};

}  // namespace platform::gfx
