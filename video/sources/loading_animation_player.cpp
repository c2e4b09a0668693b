/*
 * Composes GIF frames in turn into one buffer sized on opening; index and delay move on only after
 * a frame succeeds.
 */
#include "video/sources/loading_animation_player.h"

#include <optional>

namespace vcapture {

LoadingAnimationPlayer::LoadingAnimationPlayer(const std::string& path) {
    if (animation_.Open(path)) picture_.resize(size_t(width()) * size_t(height()) * 4);
}

const uint8_t* LoadingAnimationPlayer::nextFrame() {
    if (picture_.empty()) return nullptr;
    std::optional<int> delayMs;
    if (!animation_.Compose(index_, {picture_.data(), width(), height(), ptrdiff_t(width()) * 4}, delayMs))
        return nullptr;
    if (delayMs) delayMs_ = *delayMs;
    // With 3 frames the index runs 0, 1, 2, 0.
    index_ = (index_ + 1) % animation_.FrameCount();
    return picture_.data();
}

}  // namespace vcapture
