#pragma once
// How the window source's polling mode reads a window: whether it is minimised, its normal
// size, and its pixels. The X server answers in the program; tests put a scripted reader in its
// place to reach every failure. One reader per polling thread, made on that thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/gfx/image.h"

namespace vcapture {

// The step of a read that failed, each with its own log line.
enum class WindowReadStep {
    kOk,
    kWindowDc,        // the window cannot be drawn from (not viewable)
    kMemoryDc,        // no image to read into
    kBitmap,          // no buffer of the window's size
    kSelectBitmap,    // the buffer cannot be bound for reading
    kCopy,            // the server refused the copy
    kBits,            // the pixels are not in the 32-bit layout asked for
};

class IWindowPixels {
public:
    virtual ~IWindowPixels() = default;
    virtual bool IsMinimised(uint64_t window) = 0;
    // The window's normal (restored) size; nothing once the window is gone.
    virtual std::optional<platform::gfx::SizeI> NormalSize(uint64_t window) = 0;
    // Reads the window's width x height pixels from its top-left corner as a top-down BGRA
    // picture into `pixels` (grown when smaller).
    virtual WindowReadStep Read(uint64_t window, platform::gfx::SizeI size, std::vector<uint8_t>& pixels) = 0;
};

using WindowPixelsFactory = std::function<std::unique_ptr<IWindowPixels>()>;

// A reader on a connection of its own to the X server.
std::unique_ptr<IWindowPixels> MakeServerWindowPixels();

}  // namespace vcapture
