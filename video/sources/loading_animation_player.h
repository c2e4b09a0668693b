#pragma once
// Plays "loading.gif" (or any animated GIF) as a sequence of tightly packed, top-down
// premultiplied BGRA pictures of the GIF's logical screen size, one per nextFrame call, for the
// sources that show it on their layer until their first real picture (web page, IP camera).
// Each picture is the whole frame as the GIF composes it (platform::gfx::GifAnimation).
//
//   LoadingAnimationPlayer player(path);
//   if (const uint8_t* picture = player.nextFrame())
//       layer.sendFrame(picture, player.width(), player.height(), kPixelBgra32, nullptr);
//   wait(std::abs(player.delay()));
//
// A missing or broken file never throws: the player then makes no pictures and the delay stays
// at its first value. Used by one thread at a time; it holds no lock.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx/gif_animation.h"

namespace vcapture {

class LoadingAnimationPlayer {
public:
    static constexpr int32_t kFirstDelayMs = 100;

    explicit LoadingAnimationPlayer(const std::string& path);

    // The next picture (width() x height() x 4 bytes), or null when none could be made. The
    // player owns it; the next call overwrites it. After the last frame comes frame 0 again; a
    // frame that fails is tried again on the next call.
    const uint8_t* nextFrame();

    int32_t width() const { return animation_.ScreenSize().width; }
    int32_t height() const { return animation_.ScreenSize().height; }
    // Display time of the picture returned last in milliseconds; a frame that stores none keeps
    // the one before it.
    int32_t delay() const { return delayMs_; }

private:
    platform::gfx::GifAnimation animation_;
    std::vector<uint8_t> picture_;  // empty when the file was not readable
    int index_ = 0;
    int32_t delayMs_ = kFirstDelayMs;
};

}  // namespace vcapture
