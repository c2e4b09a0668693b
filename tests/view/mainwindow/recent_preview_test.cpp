// The recent-source tile on a test parent: its sizes and thumbnail box at 100 % and 150 %, the
// empty box when the picture is gone, and one command per "Add again" press carrying the index.
#include "view/mainwindow/recent_preview.h"

#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <memory>

#include "tests/tools/screenshot.h"
#include "tests/tools/ui_input.h"
#include "tests/tools/ui_rig.h"
#include "view/theme.h"

namespace {

namespace pui = platform::ui;
using kvtest::OnGui;

// The tile is checked from three sides: the rectangles of its windows, the pixels of a grabbed
// picture and the commands its parent receives. The helper writes a plain red picture, so a pixel
// inside the thumbnail box must be red and one just outside must have the theme's background.
// Tiles own windows and are therefore created and reset on the GUI thread, before the rig that
// holds their parent goes. Commands reach the parent by post, so the queue is flushed before they
// are read.
std::string RedPicture() {
    const auto path = std::filesystem::temp_directory_path() / "kv-recent-preview-red.png";
    // The size equals the thumbnail box at 100 %, so the picture fills the box from edge to edge.
    QImage image(176, 99, QImage::Format_RGB888);
    image.fill(QColor(255, 0, 0));
    EXPECT_TRUE(image.save(QString::fromStdString(path.string())));
    return path.string();
}

TEST(RecentPreview, TileAndThumbnailBoxSizesAtBothScales) {
    // The tile's rectangle is relative to the parent, the others to the tile. The position 10, 20
    // is passed through unscaled, while sizes are scaled and rounded down: 99 becomes 148 at 150
    // %, and 115 becomes 172.
    struct Expected {
        int scale;
        pui::Rect tile, name, button, box;
    } table[] = {
        {100, {10, 20, 192, 196}, {8, 115, 176, 24}, {8, 147, 176, 32}, {8, 8, 176, 99}},
        {150, {10, 20, 288, 294}, {12, 172, 264, 36}, {12, 220, 264, 48}, {12, 12, 264, 148}},
    };
    const std::string picture = RedPicture();
    for (const Expected& e : table) {
        kvtest::UiRig rig(e.scale);
        auto tile = std::make_unique<ui::CRecentPreview>("http://example.com:80", picture, 0);
        QImage shot;
        uint32_t background = 0;
        OnGui([&] {
            ASSERT_TRUE(tile->Create(rig.Parent(), 10, 20));
            // The bounds come as an optional, so a window without bounds fails this comparison
            // too.
            EXPECT_EQ(pui::GetWindowBounds(tile->Handle()), e.tile) << e.scale;
            EXPECT_EQ(pui::GetWindowBounds(tile->NameLabel().Handle()), e.name) << e.scale;
            EXPECT_EQ(pui::GetWindowBounds(tile->AddAgainButton().Handle()), e.button) << e.scale;
            EXPECT_TRUE(pui::IsWindowVisible(tile->NameLabel().Handle()));
            EXPECT_EQ(tile->AddAgainButton().Text(), "Add again");
            EXPECT_EQ(tile->AddAgainButton().BackgroundColorId(), 29);
            EXPECT_EQ(tile->AddAgainButton().Alignment(), ui::kAlignCentre);
            background = tile->Theme()->GetColor(11);
        });
        shot = kvtest::GrabWindow(tile->Handle());
        kvtest::KeepPng(shot, "recent_preview_" + std::to_string(e.scale));
        // The theme keeps red in the lowest byte and PixelRgb has it in the highest, so the two
        // are swapped: 0x332211 becomes 0x112233.
        const uint32_t fill = ((background & 0xFF) << 16) | (background & 0xFF00) | ((background >> 16) & 0xFF);
        const pui::Rect& b = e.box;
        // The box is pinned down by its first and last pixel and by neighbours outside. At 100 %
        // the pixels 8, 8 and 183, 106 are red, while 7, 8 and 184, 106 and 8, 107 show the
        // background.
        EXPECT_EQ(kvtest::PixelRgb(shot, b.x, b.y), 0xFF0000u) << e.scale;
        EXPECT_EQ(kvtest::PixelRgb(shot, b.x + b.width - 1, b.y + b.height - 1), 0xFF0000u) << e.scale;
        EXPECT_EQ(kvtest::PixelRgb(shot, b.x - 1, b.y), fill) << e.scale;
        EXPECT_EQ(kvtest::PixelRgb(shot, b.x + b.width, b.y + b.height - 1), fill) << e.scale;
        EXPECT_EQ(kvtest::PixelRgb(shot, b.x, b.y + b.height), fill) << e.scale;
        // Without this the tile would be destroyed on the test thread at the end of the loop body.
        OnGui([&] { tile.reset(); });
    }
}

TEST(RecentPreview, AMissingPictureLeavesAnEmptyBoxWithNameAndButton) {
    kvtest::UiRig rig(100);
    auto tile = std::make_unique<ui::CRecentPreview>("rtsp://10.0.0.1:554", "/nonexistent/c1.png", 2);
    uint32_t background = 0;
    OnGui([&] {
        ASSERT_TRUE(tile->Create(rig.Parent(), 0, 0));
        // The missing file does not make Create fail; the tile merely has no thumbnail.
        EXPECT_FALSE(tile->HasThumbnail());
        EXPECT_EQ(tile->NameLabel().Text(), "rtsp://10.0.0.1:554");
        EXPECT_TRUE(pui::IsWindowVisible(tile->AddAgainButton().Handle()));
        background = tile->Theme()->GetColor(11);
    });
    const QImage shot = kvtest::GrabWindow(tile->Handle());
    const uint32_t fill = ((background & 0xFF) << 16) | (background & 0xFF00) | ((background >> 16) & 0xFF);
    for (const auto& [x, y] : {std::pair{8, 8}, std::pair{96, 56}, std::pair{183, 106}}) EXPECT_EQ(kvtest::PixelRgb(shot, x, y), fill);
    OnGui([&] { tile.reset(); });
}

TEST(RecentPreview, EachPressPostsOneCommandWithTheTileIndexToTheParent) {
    kvtest::UiRig rig(100);
    auto first = std::make_unique<ui::CRecentPreview>("a", "", 0);
    auto fourth = std::make_unique<ui::CRecentPreview>("d", "", 3);
    OnGui([&] {
        ASSERT_TRUE(first->Create(rig.Parent(), 0, 0));
        // The first tile is 192 wide, so at 200 the second one does not cover it.
        ASSERT_TRUE(fourth->Create(rig.Parent(), 200, 0));
        kvtest::MouseClick(fourth->AddAgainButton().Handle(), {20, 10});
    });
    // Flushing here puts the fourth tile's command in the list before those of the first, which
    // the indexes below rely on.
    kvtest::FlushGuiQueue();
    OnGui([&] {
        kvtest::MouseClick(first->AddAgainButton().Handle(), {20, 10});
        // Two quick presses must give two commands and not be merged into one.
        kvtest::MouseClick(first->AddAgainButton().Handle(), {20, 10});
        kvtest::MouseClick(first->NameLabel().Handle(), {5, 5});  // the name is no button
    });
    kvtest::FlushGuiQueue();
    const auto commands = rig.Commands();
    ASSERT_EQ(commands.size(), 3u);
    EXPECT_EQ(commands[0].id, ui::kCmdAddAgain);
    // The tile's index travels as the notify code, and the sender is the tile itself, not the
    // button inside it.
    EXPECT_EQ(commands[0].notifyCode, 3);
    EXPECT_EQ(commands[0].control, fourth->Handle());
    for (size_t i = 1; i < 3; ++i) {
        EXPECT_EQ(commands[i].id, ui::kCmdAddAgain);
        EXPECT_EQ(commands[i].notifyCode, 0);
        EXPECT_EQ(commands[i].control, first->Handle());
    }
    OnGui([&] {
        first.reset();
        fourth.reset();
    });
}

}  // namespace
