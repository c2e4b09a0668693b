#pragma once
// The pictures of one tip notification, frame by frame: still pictures, GIF animations and lines
// of text, each drawn into its item's rectangle on a transparent picture of the notifier's area.
// A picture item whose file reads as a GIF is an animation (a GIF of one frame included);
// any other picture item is a still picture. Files are read once, when the frames are made; a
// file that cannot be read draws nothing and plays no part in the timing.
//
//   NotificationFrames frames(items);
//   for (;;) {
//       const NotificationFrames::Step step = frames.Draw(view);  // view: the area's picture
//       ...show the picture for step.delayMs (when set), count step.leadingRestarted...
//   }
//
// Used by one thread at a time (the notifier's play thread).
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/notifier.h"
#include "platform/gfx/gif_animation.h"
#include "platform/gfx/image.h"

namespace vcapture {

// The font size of a text item of that height: the point size that fills the height at 96 dpi,
// in whole points, times 1.3 (so a 40-pixel line gets 39).
float NotificationTextSize(int32_t height);

// The picture's own size: a GIF's logical screen, or a still picture's size; nothing when the file
// cannot be read.
std::optional<platform::gfx::SizeI> ReadPictureSize(const std::string& path);

class NotificationFrames {
public:
    explicit NotificationFrames(const std::vector<NotificationTemplate>& items);
    NotificationFrames(const NotificationFrames&) = delete;
    NotificationFrames& operator=(const NotificationFrames&) = delete;

    // Whether a readable animation is among the items.
    bool HasAnimation() const { return leading_ >= 0; }

    struct Step {
        // The display time of the last animation drawn; nothing when no animation was drawn.
        std::optional<int> delayMs;
        // The animation with the most frames (the first one on a tie) went back to its frame 0.
        bool leadingRestarted = false;
    };
    // Clears the picture, draws the current frame of every item into it and moves every animation
    // on by one frame. An empty picture draws nothing but the animations still move on.
    Step Draw(platform::gfx::ImageView picture);

private:
    struct Still {
        platform::gfx::RectF place;
        platform::gfx::Surface picture;
    };
    struct Animation {
        platform::gfx::RectF place;
        std::unique_ptr<platform::gfx::GifAnimation> gif;
        platform::gfx::Surface screen;  // the current frame on the GIF's logical screen
        int frame = 0;
    };
    struct Text {
        platform::gfx::RectF place;
        int32_t height = 0;
        std::string text;
    };

    std::vector<Still> stills_;
    std::vector<Animation> animations_;
    std::vector<Text> texts_;
    int leading_ = -1;  // index into animations_
};

}  // namespace vcapture
