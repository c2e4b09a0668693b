/*
 * Reads a window's pixels from the X server for the polling thread, over a connection each reader
 * holds for itself. A read checks that the window is mapped and not minimised, makes room in the
 * caller's buffer, grabs the drawable and copies it row by row; the first step that fails is
 * returned.
 */
#include "video/sources/window_pixels.h"

#include <cstring>

#include "platform/x11/connection.h"
#include "platform/x11/screen_grabber.h"
#include "platform/x11/windows.h"

namespace vcapture {
namespace {

class ServerWindowPixels : public IWindowPixels {
public:
    bool IsMinimised(uint64_t window) override {
        const auto facts = platform::x11::ReadWindowFacts(connection_, window);
        return facts && facts->minimised;
    }

    std::optional<platform::gfx::SizeI> NormalSize(uint64_t window) override {
        return platform::x11::WindowSize(connection_, window);
    }

    WindowReadStep Read(uint64_t window, platform::gfx::SizeI size, std::vector<uint8_t>& pixels) override {
        const auto facts = platform::x11::ReadWindowFacts(connection_, window);
        if (!facts || !facts->mapped || facts->minimised) return WindowReadStep::kWindowDc;
        const size_t rowBytes = size_t(size.width) * 4;
        try {
            // The buffer never shrinks: after a 1920x1080 read (8294400 bytes), a 1280x720 one
            // fills only the first 3686400, so the size passed in tells what is valid.
            if (pixels.size() < rowBytes * size_t(size.height)) pixels.resize(rowBytes * size_t(size.height));
        } catch (const std::bad_alloc&) {
            return WindowReadStep::kBitmap;
        }
        if (!grabber_.GrabDrawable(window, {0, 0, size.width, size.height})) return WindowReadStep::kCopy;
        const platform::gfx::ConstImageView read = grabber_.Pixels();
        if (read.width != size.width || read.height != size.height) return WindowReadStep::kBits;
        for (int y = 0; y < size.height; ++y) std::memcpy(pixels.data() + rowBytes * size_t(y), read.Row(y), rowBytes);
        return WindowReadStep::kOk;
    }

private:
    platform::x11::Connection connection_;
    // Built from connection_, so it must stay declared after it.
    platform::x11::ScreenGrabber grabber_{connection_};
};

}  // namespace

std::unique_ptr<IWindowPixels> MakeServerWindowPixels() { return std::make_unique<ServerWindowPixels>(); }

}  // namespace vcapture
