#pragma once
// Frame-by-frame decoders of animated pictures (GIF, WebP). Frames are decoded when asked,
// so a long animation never sits decoded in memory.
#include <memory>
#include <string>

#include "platform/gfx/image.h"

namespace platform::gfx {

// What happens to a frame's area before the next frame is drawn (GIF disposal methods).
enum class Disposal { Unspecified = 0, Keep = 1, RestoreBackground = 2, RestorePrevious = 3 };

struct AnimationFrame {
    Surface pixels;     // premultiplied BGRA of the frame's own rectangle
    int left = 0;       // position of that rectangle on the animation's canvas
    int top = 0;
    int delayMs = -1;   // display time as stored in the file; -1 when the frame carries none
    Disposal disposal = Disposal::Unspecified;
    // Premultiplied BGRA word (read little-endian) that "restore to background" leaves in the
    // frame's rectangle: transparent for a frame with a transparent colour, else the file's
    // background colour.
    uint32_t background = 0;
};

class IAnimationDecoder {
public:
    virtual ~IAnimationDecoder() = default;
    virtual SizeI CanvasSize() const = 0;
    virtual int FrameCount() const = 0;
    // Decodes frame index (0 .. FrameCount() - 1); false on a damaged frame or a bad index.
    virtual bool DecodeFrame(int index, AnimationFrame& out) = 0;
};

}  // namespace platform::gfx
