/*
 * Loads the items of a notification once and then draws them step by step. The constructor sorts
 * them into texts, animations and still pictures. Draw paints stills first, then animations, then
 * texts, so text lies on top whatever the order of the items. Each call also moves the animations
 * on, so its result depends on the calls before it.
 */
#include "video/sources/notification_frames.h"

#include <cmath>

#include "platform/gfx/draw.h"
#include "platform/gfx/text.h"
#include "video/sources/still_picture.h"

namespace vcapture {

namespace {

constexpr int kMissingDelayMs = platform::gfx::GifAnimation::kMinDelayMs;

platform::gfx::RectF PlaceOf(const NotificationTemplate& item) {
    return {float(item.x), float(item.y), float(item.x) + float(item.width), float(item.y) + float(item.height)};
}

void DrawPicture(platform::gfx::ImageView target, const platform::gfx::RectF& place, platform::gfx::ConstImageView picture) {
    platform::gfx::DrawOptions options;
    options.interpolation = platform::gfx::Interpolation::Linear;
    platform::gfx::DrawImage(target, place, picture, platform::gfx::RectF::FromSize(picture.width, picture.height), options);
}

}  // namespace

// Whole points are taken before the factor 1.3, so a height of 41 gives 30.75, then 30, then 39. A
// height of 1 comes to 0, which Draw skips.
float NotificationTextSize(int32_t height) {
    return float(std::floor(double(height) * 72.0 / 96.0) * 1.3);
}

std::optional<platform::gfx::SizeI> ReadPictureSize(const std::string& path) {
    platform::gfx::Surface picture;
    if (!LoadStillPicture(path, picture)) return std::nullopt;
    return picture.Size();
}

NotificationFrames::NotificationFrames(const std::vector<NotificationTemplate>& items) {
    for (const NotificationTemplate& item : items) {
        if (item.kind == 0) {
            texts_.push_back({PlaceOf(item), item.height, item.text});
            continue;
        }
        // For a picture item the text is the file path. It is tried as a GIF first and as a still
        // picture after that.
        if (item.kind != 1) continue;
        auto gif = std::make_unique<platform::gfx::GifAnimation>();
        if (gif->Open(item.text) && gif->FrameCount() > 0) {
            Animation animation{PlaceOf(item), std::move(gif), {}, 0};
            animation.screen.Resize(animation.gif->ScreenSize().width, animation.gif->ScreenSize().height);
            // The index is the place the push_back below fills. Because the comparison is strict,
            // frame counts of 3, 8 and 8 make the second animation the leading one.
            if (leading_ < 0 || animation.gif->FrameCount() > animations_[size_t(leading_)].gif->FrameCount())
                leading_ = int(animations_.size());
            animations_.push_back(std::move(animation));
            continue;
        }
        Still still{PlaceOf(item), {}};
        if (LoadStillPicture(item.text, still.picture)) stills_.push_back(std::move(still));
    }
}

NotificationFrames::Step NotificationFrames::Draw(platform::gfx::ImageView picture) {
    const bool drawing = !picture.Empty();
    if (drawing) platform::gfx::Clear(picture, 0);
    if (drawing)
        for (const Still& still : stills_) DrawPicture(picture, still.place, still.picture.View());

    Step step;
    for (size_t i = 0; i < animations_.size(); ++i) {
        Animation& animation = animations_[i];
        // Compose stands first in the condition below, so it runs without a picture too and the
        // GIF's screen keeps up with the frame number.
        std::optional<int> delayMs;
        // A damaged frame is passed over for the shortest time, like one without a delay.
        if (animation.gif->Compose(animation.frame, animation.screen.View(), delayMs) && drawing)
            DrawPicture(picture, animation.place, animation.screen.View());
        // Each animation overwrites the time of the one before: delays of 100 and then 40 give 40.
        step.delayMs = delayMs.value_or(kMissingDelayMs);
        // With 4 frames the fourth call goes back to 0; a GIF of one frame does so on every call.
        if (++animation.frame >= animation.gif->FrameCount()) {
            animation.frame = 0;
            if (int(i) == leading_) step.leadingRestarted = true;
        }
    }

    if (drawing) {
        for (const Text& text : texts_) {
            // A line without room draws nothing (a size of 0 is no font size).
            if (text.place.Width() <= 0 || text.place.Height() <= 0 || NotificationTextSize(text.height) <= 0) continue;
            platform::gfx::TextStyle style;
            style.family = "Arial";
            style.size = NotificationTextSize(text.height);
            style.align = platform::gfx::TextAlign::Center;
            style.color = 0xFFFFFFFF;
            platform::gfx::DrawText(picture, text.text, text.place, style);
        }
    }
    return step;
}

}  // namespace vcapture
