/*
 * Runs a thread that plays a GIF from the user data folder on the shared layer. Each pass waits
 * for the previous picture's delay, and either the first-frame event or the stop event ends that
 * wait and the loop.
 */
#include "video/sources/loading_animation.h"

#include <cstdlib>
#include <exception>
#include <string>
#include <utility>

#include "base/app_folders.h"
#include "video/sources/loading_animation_player.h"

namespace vcapture {
namespace {

void ShowNext(LoadingShared& shared, LoadingAnimationPlayer& player) {
    // Held through composing and sending, so the layer cannot be cleared between the null check
    // and the call.
    std::lock_guard<std::mutex> guard(shared.lock);
    if (const uint8_t* picture = player.nextFrame(); picture && shared.layer)
        shared.layer->sendFrame(picture, player.width(), player.height(), kPixelBgra32, nullptr);
}

void Play(const platform::sys::StopToken& stop, LoadingShared& shared, const std::string& gifPath,
          LoadingPictureError onError) {
    LoadingAnimationPlayer player(gifPath);
    uint32_t delayMs = 0;
    // A negative result means the delay ran out with neither event set. The first delay is 0, so
    // the first picture appears without waiting.
    while (platform::sys::Event::WaitAny({&shared.firstFrame, &stop.StopEvent()}, delayMs) < 0) {
        if (!onError) {
            ShowNext(shared, player);
        } else {
            try {
                ShowNext(shared, player);
            } catch (const std::exception& e) {
                onError(e.what());
            } catch (...) {
                onError(nullptr);
            }
        }
        delayMs = uint32_t(std::abs(player.delay()));
    }
}

}  // namespace

bool StartLoadingAnimation(platform::sys::Thread& thread, const char* name, std::shared_ptr<LoadingShared> shared,
                           LoadingPictureError onError) {
    std::string gifPath = GetUserDataFolder() + "/loading.gif";
    return thread.Start(name, [shared = std::move(shared), gifPath = std::move(gifPath),
                               onError](const platform::sys::StopToken& stop) { Play(stop, *shared, gifPath, onError); });
}

}  // namespace vcapture
