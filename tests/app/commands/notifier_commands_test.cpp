// The tip-notification overlay's commands (35 to 39) through ui::CView against the real overlay
// that the first video context makes: the area, the layout of its items, the picture command and
// the preview.
#include <gtest/gtest.h>

#include <filesystem>

#include <opencv2/imgcodecs.hpp>

#include "app_fixture.h"
#include "base/notifier.h"
#include "base/notifier_layout_query.h"
#include "base/protocol/codes.h"
#include "video/compositor/video_context.h"
#include "video/sources/source_kinds.h"

using namespace kestrava;
using vcapture::NotificationTemplate;

namespace {

// Puts items into the tip overlay directly, sends a command, and compares the items, the layout or
// the project's providers with what the command should have made of them. The kinds are registered
// by a base that stands before the app's fixture, because bases are constructed in that order and
// the kinds must be there when the app starts. The overlay can outlive a test, so the fixture's
// constructor empties it before use. Tests read the items back through Items after a command,
// since a vector fetched earlier is only a snapshot.
struct SourceKinds {
    SourceKinds() { vcapture::RegisterSourceKinds(); }
};

struct NotifierCommandsFixture : SourceKinds, kvtest::AppFixture {
    NotifierCommandsFixture() {
        notifier = vcapture::getNotifier();
        EXPECT_NE(notifier, nullptr);
        // The overlay lives as long as some context does: it may come with an earlier test's items.
        std::vector<NotificationTemplate> items;
        // The items are fetched into a vector of their own, so removing them from the overlay does
        // not disturb the loop.
        notifier->getItems(items);
        for (const auto& item : items) notifier->removeItem(item);
        // The size of the old area matters too: a set with an unchanged size does not lay the
        // items out, so a size left by an earlier test could keep this one's items unplaced.
        notifier->setLayout({});
    }
    // Writes a plain picture of the given size and returns its path, which serves as a picture
    // item's text. cv::Mat takes rows first, so height precedes width. Two pictures in one test
    // need different names, or the second overwrites the first.
    std::string Png(const std::string& name, int width, int height) {
        const std::string path = (home.Root() / name).string();
        cv::imwrite(path, cv::Mat(height, width, CV_8UC3, cv::Scalar(0, 0, 255)));
        return path;
    }
    // The text is the line to show for kind 0 and the path of the picture for kind 1. The place is
    // left at its default, so a test can see whether the layout filled it in.
    static NotificationTemplate Item(const std::string& name, int32_t kind, const std::string& text) {
        NotificationTemplate item;
        item.name = name;
        item.kind = kind;
        item.text = text;
        return item;
    }
    std::vector<NotificationTemplate> Items() {
        std::vector<NotificationTemplate> items;
        notifier->getItems(items);
        return items;
    }
    NotifierLayoutQuery Area(int32_t x, int32_t y, int32_t width, int32_t height) {
        NotifierLayoutQuery query;
        query.x = x;
        query.y = y;
        query.width = width;
        query.height = height;
        return query;
    }
    // Reading the mark also clears it, so a call reports only what happened since the one before,
    // and a second call in a row gives false.
    bool Marked() {
        const bool marked = Project().changed;
        Project().changed = false;
        return marked;
    }

    vcapture::INotifier* notifier = nullptr;
};

struct Placed {
    int32_t x, y, width, height;
    bool operator==(const Placed&) const = default;
};
Placed PlaceOf(const NotificationTemplate& item) { return {item.x, item.y, item.width, item.height}; }

// Placement goes by kind and order: the first text line goes to the top, later ones to the bottom,
// a picture to the middle, and an item of kind 2 keeps its place.
TEST_F(NotifierCommandsFixture, ANewAreaSizeLaysPicturesAndTextLinesOut) {
    notifier->addItem(Item("top", 0, "Thanks"));
    notifier->addItem(Item("picture", 1, Png("tip.png", 400, 300)));
    notifier->addItem(Item("bottom", 0, "$5"));
    notifier->addItem(Item("third", 0, "more"));
    NotificationTemplate other = Item("other", 2, "");
    other.x = 3;
    notifier->addItem(other);

    NotifierLayoutQuery area = Area(10, 20, 1280, 720);
    EXPECT_EQ(Command(CMD_SET_NOTIFIER_LAYOUT, &area), 1);
    EXPECT_TRUE(Marked());
    const std::vector<NotificationTemplate> items = Items();
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(PlaceOf(items[0]), (Placed{0, 0, 1280, 89}));
    // The picture grows by the smaller of 1280/400 = 3.2 and 720/300 = 2.4, giving 960 by 720, and
    // is centred at (1280 - 960) / 2 = 160.
    EXPECT_EQ(PlaceOf(items[1]), (Placed{160, 0, 960, 720}));
    // The line ends at the area's lower edge: 720 - 89 = 631. The third line gets the same place,
    // as lines at the bottom are not stacked.
    EXPECT_EQ(PlaceOf(items[2]), (Placed{0, 631, 1280, 89}));
    EXPECT_EQ(PlaceOf(items[3]), (Placed{0, 631, 1280, 89}));
    EXPECT_EQ(PlaceOf(items[4]), (Placed{3, 0, 0, 0}));

    NotifierLayoutQuery read;
    // No picture can be -1 wide, so the value shows whether the get wrote the field.
    read.pictureWidth = -1;
    EXPECT_EQ(Command(CMD_GET_NOTIFIER_LAYOUT, &read), 1);
    EXPECT_FALSE(Marked());
    EXPECT_EQ((Placed{read.x, read.y, read.width, read.height}), (Placed{10, 20, 1280, 720}));
    // This is the size of the picture file, not the 960 by 720 it is laid out at.
    EXPECT_EQ(read.pictureWidth, 400);
    EXPECT_EQ(read.pictureHeight, 300);
}

TEST_F(NotifierCommandsFixture, AreasOfOtherShapesFitThePictureInsideTheirMiddle) {
    notifier->addItem(Item("picture", 1, Png("tall.png", 100, 400)));
    // The picture is 100 by 400. In 300 by 200 the height limits it to half size, 50 by 200, at x
    // = 250 / 2 = 125. In 333 by 1000 it grows 2.5 times to 250 by 1000, and 83 / 2 is cut to 41.
    // In 1 by 1 the width of 0.25 is cut to 0, which must not fail.
    const struct {
        int32_t width, height;
        Placed picture;
    } cases[] = {{300, 200, {125, 0, 50, 200}}, {333, 1000, {41, 0, 250, 1000}}, {1, 1, {0, 0, 0, 1}}};
    for (const auto& c : cases) {
        NotifierLayoutQuery area = Area(0, 0, c.width, c.height);
        EXPECT_EQ(Command(CMD_SET_NOTIFIER_LAYOUT, &area), 1);
        EXPECT_EQ(PlaceOf(Items()[0]), c.picture) << c.width;
    }
}

TEST_F(NotifierCommandsFixture, MovingTheAreaWithoutResizingItLeavesTheItemsWhereTheyAre) {
    notifier->addItem(Item("top", 0, "Thanks"));
    NotifierLayoutQuery area = Area(0, 0, 400, 300);
    EXPECT_EQ(Command(CMD_SET_NOTIFIER_LAYOUT, &area), 1);
    NotificationTemplate moved = Items()[0];
    // A layout would put this line back at x = 0, so 17 survives only if the items are left alone.
    moved.x = 17;
    notifier->updateItem(moved);

    // Same width and height as before, only the corner differs. The layout must still take the new
    // position, as checked below.
    area = Area(50, 60, 400, 300);
    EXPECT_EQ(Command(CMD_SET_NOTIFIER_LAYOUT, &area), 1);
    EXPECT_EQ(Items()[0].x, 17);
    vcapture::NotifierLayout layout;
    notifier->getLayout(layout);
    EXPECT_EQ(layout.x, 50);
    EXPECT_EQ(layout.y, 60);
}

// The file is never made, so there is no size to fit. The item keeps its x of 5 and its empty
// size, the command still answers 1, and the get reports a picture width of 0.
TEST_F(NotifierCommandsFixture, AnUnreadablePictureIsLeftWhereItIs) {
    NotificationTemplate picture = Item("picture", 1, (home.Root() / "gone.gif").string());
    picture.x = 5;
    notifier->addItem(picture);
    NotifierLayoutQuery area = Area(0, 0, 640, 360);
    EXPECT_EQ(Command(CMD_SET_NOTIFIER_LAYOUT, &area), 1);
    EXPECT_EQ(PlaceOf(Items()[0]), (Placed{5, 0, 0, 0}));
    NotifierLayoutQuery read;
    EXPECT_EQ(Command(CMD_GET_NOTIFIER_LAYOUT, &read), 1);
    EXPECT_EQ(read.pictureWidth, 0);
}

TEST_F(NotifierCommandsFixture, APictureFileGoesToTheFirstPictureAndEachProvidersLastRuleForAnyAmount) {
    notifier->addItem(Item("line", 0, "Thanks"));
    notifier->addItem(Item("first", 1, Png("old.png", 20, 10)));
    notifier->addItem(Item("second", 1, Png("old2.png", 20, 10)));
    NotifyProvider withRules;
    // The first number is the amount and 0 stands for any. Two rules have 0, and the later one, at
    // index 2, is to get the picture, though a rule for 7 follows it. The second provider has no
    // such rule and must stay as it is.
    withRules.rules = {{0, "a.gif"}, {5, "b.gif"}, {0, "c.gif"}, {7, "d.gif"}};
    NotifyProvider withoutAnyAmount;
    withoutAnyAmount.rules = {{9, "e.gif"}};
    Project().SetProviders({{1, withRules}, {2, withoutAnyAmount}});
    const std::vector<NotificationTemplate> before = Items();

    // A path without a file and no path at all are both answered with 1, yet neither the item nor
    // the rule changes.
    for (const std::string& missing : {(home.Root() / "none.png").string(), std::string()}) {
        NotifierImageRequest request{"", missing};
        EXPECT_EQ(Command(CMD_UPDATE_NOTIFIER_ITEMS, &request), 1);
        EXPECT_EQ(Items()[1].text, before[1].text);
        EXPECT_EQ(Project().GetProviders().at(1).rules[2].image, "c.gif");
    }

    const std::string picture = Png("new.png", 40, 30);
    NotifierImageRequest request{"", picture};
    EXPECT_EQ(Command(CMD_UPDATE_NOTIFIER_ITEMS, &request), 1);
    EXPECT_TRUE(Marked());
    const std::vector<NotificationTemplate> items = Items();
    EXPECT_EQ(items[0].text, "Thanks");
    EXPECT_EQ(items[1].text, picture);
    // The picture's size is renewed along with its path: the old file was 20 wide.
    EXPECT_EQ(items[1].pictureWidth, 40);
    EXPECT_EQ(items[2].text, before[2].text);
    const NotifyProviderMap providers = Project().GetProviders();
    EXPECT_EQ(providers.at(1).rules[0].image, "a.gif");
    EXPECT_EQ(providers.at(1).rules[2].image, picture);
    EXPECT_EQ(providers.at(1).rules[3].image, "d.gif");
    EXPECT_EQ(providers.at(2).rules[0].image, "e.gif");
}

TEST_F(NotifierCommandsFixture, ThePreviewCommandsShowAndEndAPreviewOverTheScenes) {
    notifier->addItem(Item("picture", 1, Png("tip.png", 40, 30)));
    // Items and layout are set on the overlay itself rather than by commands, so a mark found at
    // the end could only come from the preview commands.
    notifier->setLayout({0, 0, 320, 180, 1, 600000});
    EXPECT_EQ(Command(CMD_SHOW_NOTIFICATION_PREVIEW, nullptr), 1);
    // The preview does not have to start or end before the command returns, so both states are
    // waited for.
    EXPECT_TRUE(kvtest::WaitUntil([] { return vcapture::NotifierPlaying(); }));
    EXPECT_EQ(Command(CMD_HIDE_NOTIFICATION_PREVIEW, nullptr), 1);
    EXPECT_TRUE(kvtest::WaitUntil([] { return !vcapture::NotifierPlaying(); }));
    EXPECT_FALSE(Marked());
}

}  // namespace
