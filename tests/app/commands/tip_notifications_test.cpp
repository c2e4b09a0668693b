// Tips shown on the real notification overlay that the first video context makes, and the
// overlay's one-time set-up after the start.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app_fixture.h"
#include "app/tip_rules.h"
#include "base/app_folders.h"
#include "base/notifier.h"
#include "base/protocol/codes.h"
#include "broadcast/chat/chat_client.h"
#include "platform/sys/resources.h"
#include "video/sources/source_kinds.h"

using namespace kestrava;
using vcapture::NotificationTemplate;

namespace {

std::atomic<int> g_screenScale{100};

struct SourceKinds {
    SourceKinds() { vcapture::RegisterSourceKinds(); }
};

AppServices ScaledServices() {
    AppServices services;
    services.dpiScale = [] { return g_screenScale.load(); };
    return services;
}

std::string ReadAll(const std::filesystem::path& path) {
    std::stringstream s;
    s << std::ifstream(path, std::ios::binary).rdbuf();
    return s.str();
}

struct Placed {
    int32_t x, y, width, height;
    bool operator==(const Placed&) const = default;
};
void PrintTo(const Placed& p, std::ostream* os) { *os << p.x << "," << p.y << " " << p.width << "x" << p.height; }

struct TipFixture : SourceKinds, kvtest::AppFixture {
    TipFixture() : AppFixture(ScaledServices()) {
        notifier = vcapture::getNotifier();
        EXPECT_NE(notifier, nullptr);
        ResetNotifier();
        Project().SetProviders({});
    }
    ~TipFixture() override { g_screenScale = 100; }

    // The overlay lives as long as some context does: it may come with an earlier test's items.
    void ResetNotifier() {
        for (const auto& item : Items()) notifier->removeItem(item);
        notifier->setLayout({});
    }
    std::vector<NotificationTemplate> Items() {
        std::vector<NotificationTemplate> items;
        notifier->getItems(items);
        return items;
    }
    std::vector<std::string> Texts() {
        std::vector<std::string> texts;
        for (const auto& item : Items()) texts.push_back(item.text);
        return texts;
    }
    vcapture::NotifierLayout Layout() {
        vcapture::NotifierLayout layout;
        notifier->getLayout(layout);
        return layout;
    }
    void Tip(const std::wstring& nick, const std::wstring& tokens) { app->OnChatTip(6, {{L"u", nick}, {L"tokens", tokens}}); }
    std::string Folder() const { return home.DataFolder().string(); }

    vcapture::INotifier* notifier = nullptr;
};

NotifyRule Rule(uint32_t amount, std::string image, std::string text, uint32_t duration = 6000) {
    NotifyRule rule;
    rule.amount = amount;
    rule.image = std::move(image);
    rule.text = std::move(text);
    rule.duration = duration;
    return rule;
}

// The first start with an empty project, at both screen scales: the pictures, an inactive
// default provider, the default area at the canvas's bottom right and three items laid out in it.
TEST_F(TipFixture, AFirstSetUpMakesTheDefaultProviderPicturesAndLayoutAtEachScale) {
    const struct {
        int scale;
        int32_t canvasWidth, canvasHeight;
        int32_t areaHeight;
        Placed picture;  // the 240x240 picture fitted into the area
    } cases[] = {
        {100, 1280, 720, 340, {8, 0, 340, 340}},
        {150, 1920, 1080, 360, {0, 2, 356, 356}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        ResetNotifier();
        Project().SetProviders({});
        g_screenScale = c.scale;
        Project().GetActiveScene()->videoContext->setCanvasSize(c.canvasWidth, c.canvasHeight);
        const size_t logFrom = kvtest::LogText().size();
        app->InitChatNotifier();

        NotifyProvider expected;
        expected.rules.push_back(Rule(0, Folder() + "/img01.gif", ""));
        EXPECT_EQ(Project().GetProviders(), (NotifyProviderMap{{0, expected}}));
        EXPECT_FALSE(Project().GetProviders().at(0).active);
        for (int n = 1; n <= 7; ++n) {
            const auto bytes = platform::sys::FindResource("CHATNOTIFY_DEFAULT_0" + std::to_string(n), "GIF");
            ASSERT_FALSE(bytes.empty()) << n;
            EXPECT_EQ(ReadAll(DefaultTipPicture(Folder(), n)), std::string(bytes.begin(), bytes.end())) << n;
        }
        const vcapture::NotifierLayout area = Layout();
        EXPECT_EQ((Placed{area.x, area.y, area.width, area.height}),
                  (Placed{c.canvasWidth - 356, c.canvasHeight - c.areaHeight, 356, c.areaHeight}));
        EXPECT_EQ(area.mode, 0);
        EXPECT_EQ(area.duration, 1);
        const auto items = Items();
        ASSERT_EQ(items.size(), 3u);
        EXPECT_EQ(items[0].kind, 1);
        EXPECT_EQ(items[0].text, Folder() + "/img01.gif");
        EXPECT_EQ((Placed{items[0].x, items[0].y, items[0].width, items[0].height}), c.picture);
        EXPECT_EQ(Texts(), (std::vector<std::string>{Folder() + "/img01.gif", "Thanks, Visitor!", "$5.00"}));
        EXPECT_EQ((Placed{items[1].x, items[1].y, items[1].width, items[1].height}), (Placed{0, 0, 356, 24}));
        EXPECT_EQ((Placed{items[2].x, items[2].y, items[2].width, items[2].height}),
                  (Placed{0, c.areaHeight - 24, 356, 24}));
        EXPECT_NE(items[0].name, items[1].name);
        EXPECT_EQ(kvtest::LogCount("Initializing chat notifier\r\n", logFrom), 1);
        EXPECT_EQ(kvtest::LogCount("Finished initializing chat notifier\r\n", logFrom), 1);
        EXPECT_EQ(g_chatClient.load(), nullptr);
    }
}

// An area the project already gave the overlay is kept and its height is the picture's; items or
// providers already there are left alone.
TEST_F(TipFixture, ASetUpKeepsTheAreaItemsAndProvidersItFinds) {
    notifier->setLayout({10, 20, 400, 200, 1, 5000});
    app->InitChatNotifier();
    const vcapture::NotifierLayout area = Layout();
    EXPECT_EQ((Placed{area.x, area.y, area.width, area.height}), (Placed{10, 20, 400, 200}));
    EXPECT_EQ(area.mode, 1);
    EXPECT_EQ(area.duration, 5000);
    auto items = Items();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ((Placed{items[0].x, items[0].y, items[0].width, items[0].height}), (Placed{100, 0, 200, 200}));
    EXPECT_EQ((Placed{items[2].x, items[2].y, items[2].width, items[2].height}), (Placed{0, 172, 400, 28}));

    NotifyProvider mine;
    mine.user = "me";
    Project().SetProviders({{4, mine}});
    app->InitChatNotifier();
    EXPECT_EQ(Items().size(), 3u);
    EXPECT_EQ(Project().GetProviders(), (NotifyProviderMap{{4, mine}}));
}

// A deleted default picture is written again; one that exists, changed or not, stays as it is.
TEST_F(TipFixture, AMissingPictureIsWrittenAgainAndAChangedOneIsKept) {
    app->ExtractNotifierGifs();
    const std::string third = DefaultTipPicture(Folder(), 3);
    const std::string fifth = DefaultTipPicture(Folder(), 5);
    const std::string original = ReadAll(third);
    ASSERT_EQ(original.substr(0, 6), "GIF89a");
    std::filesystem::remove(third);
    std::ofstream(fifth, std::ios::trunc) << "mine";
    app->InitChatNotifier();
    EXPECT_EQ(ReadAll(third), original);
    EXPECT_EQ(ReadAll(fifth), "mine");
}

// Each tip shows the chosen rule's picture, text and amount on the overlay's items for the rule's
// duration in milliseconds; a third text line keeps its content.
TEST_F(TipFixture, ATipFillsTheItemsByTheChosenRule) {
    app->InitChatNotifier();
    NotificationTemplate extra;
    extra.name = "extra";
    extra.text = "kept";
    notifier->addItem(extra);
    const std::string own = (home.Root() / "own.gif").string();
    std::filesystem::copy_file(DefaultTipPicture(Folder(), 6), own);
    NotifyRule silent = Rule(100, "img04", "big $NICK");
    silent.showText = false;
    NotifyRule noAmount = Rule(50, own, "$NICK: $AMOUNT");
    noAmount.showAmount = false;
    NotifyProvider ignored;
    ignored.rules = {Rule(0, "img07", "never")};
    NotifyProvider active;
    active.active = true;
    active.rules = {Rule(0, "", "Thanks $NICK"), Rule(10, "IMG03", "$NICK gave $AMOUNT, $NICK!", 4000), noAmount,
                    silent, Rule(1000, "nothing-here", "$AMOUNT from $NICK", 0xFFFFFFFFu)};
    Project().SetProviders({{0, ignored}, {2, active}});

    const struct {
        std::wstring nick, tokens;
        std::string picture, text, amount;
        int32_t duration;
    } cases[] = {
        {L"fan", L"9", "img01.gif", "Thanks fan", "9", 6000},
        {L"fan_1", L"0025", "img03.gif", "fan_1 gave 0025, $NICK!", "25", 4000},
        {L"fan", L"50", own, "fan: 50", "", 6000},
        {L"fan", L"100", "img04.gif", "", "100", 6000},
        {L"big", L"99999999999", "img01.gif", "99999999999 from big", "4294967295", 0x7FFFFFFF},
        {L"J\u00fcrgen \u738b\U0001F600", L"9", "img01.gif", "Thanks J\u00fcrgen \u738b\U0001F600", "9", 6000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const size_t logFrom = kvtest::LogText().size();
        Tip(c.nick, c.tokens);
        const std::string picture = c.picture == own ? own : Folder() + "/" + c.picture;
        EXPECT_EQ(Texts(), (std::vector<std::string>{picture, c.text, c.amount, "kept"}));
        EXPECT_EQ(Layout().mode, 1);
        EXPECT_EQ(Layout().duration, c.duration);
        EXPECT_EQ(kvtest::LogCount("Displaying tip notification: $" + c.amount + ", \"" + c.text + "\"\r\n", logFrom), 1);
    }
}

// The chat may deliver tips before the overlay's set-up has given it items: they wait, and play in
// order once the set-up is done; a tip after it plays at once.
TEST_F(TipFixture, TipsBeforeTheSetUpPlayOnceTheOverlayHasItsItems) {
    NotifyProvider active;
    active.active = true;
    active.rules = {Rule(0, "img02", "Thanks $NICK", 3000)};
    Project().SetProviders({{0, active}});
    const size_t logFrom = kvtest::LogText().size();
    Tip(L"early", L"1");
    Tip(L"second", L"2");
    EXPECT_TRUE(Items().empty());
    EXPECT_EQ(kvtest::LogCount("Displaying tip notification", logFrom), 0) << "logged as shown while nothing could show";

    app->InitChatNotifier();
    EXPECT_EQ(kvtest::LogCount("Displaying tip notification: $1, \"Thanks early\"\r\n", logFrom), 1);
    EXPECT_EQ(kvtest::LogCount("Displaying tip notification: $2, \"Thanks second\"\r\n", logFrom), 1);
    EXPECT_LT(kvtest::LogText().find("Thanks early", logFrom), kvtest::LogText().find("Thanks second", logFrom));
    EXPECT_EQ(Texts(), (std::vector<std::string>{Folder() + "/img02.gif", "Thanks second", "2"}));
    EXPECT_EQ(Layout().duration, 3000);

    Tip(L"late", L"3");
    EXPECT_EQ(Texts(), (std::vector<std::string>{Folder() + "/img02.gif", "Thanks late", "3"}));
    app->InitChatNotifier();  // a second set-up shows nothing again
    EXPECT_EQ(kvtest::LogCount("Displaying tip notification", logFrom), 3);
}

// No active provider, an active provider without a fitting rule (provider 0 counts even when a
// later one would fit) or without rules: nothing is shown, nothing logged.
TEST_F(TipFixture, ATipWithoutAnActiveProviderOrFittingRuleShowsNothing) {
    app->InitChatNotifier();
    const auto before = Texts();
    NotifyProvider inactive;
    inactive.rules = {Rule(0, "", "inactive")};
    NotifyProvider picky;
    picky.active = true;
    picky.rules = {Rule(100, "", "picky")};
    NotifyProvider generous = inactive;
    generous.active = true;
    NotifyProvider empty;
    empty.active = true;
    const NotifyProviderMap cases[] = {
        {}, {{0, inactive}}, {{0, picky}, {2, generous}}, {{0, empty}, {1, generous}},
    };
    const size_t logFrom = kvtest::LogText().size();
    for (const auto& providers : cases) {
        Project().SetProviders(providers);
        Tip(L"fan", L"5");
        EXPECT_EQ(Texts(), before);
    }
    app->OnChatTip(6, {});  // no nick, no amount: amount 0, still no rule
    EXPECT_EQ(kvtest::LogCount("Displaying tip notification", logFrom), 0);
}

TEST_F(TipFixture, WithoutANotifierATipIsLoggedAndDropped) {
    NotifyProvider active;
    active.active = true;
    active.rules = {Rule(0, "", "hi")};
    Project().SetProviders({{0, active}});
    const size_t logFrom = kvtest::LogText().size();
    vcapture::SetNotifier(nullptr);
    Tip(L"fan", L"5");
    vcapture::SetNotifier(notifier);
    EXPECT_EQ(kvtest::LogCount("Can't show notification: getNotifier() returned null pointer\r\n", logFrom), 1);
    EXPECT_EQ(kvtest::LogCount("Displaying tip notification", logFrom), 0);
}

// The settings command replaces the map while tips arrive on another thread: every tip sees one
// whole map, old or new.
TEST_F(TipFixture, ProvidersReplacedWhileTipsArriveGiveOneWholeMapEachTime) {
    app->InitChatNotifier();
    NotifyProvider a, b;
    a.active = b.active = true;
    a.rules = {Rule(0, "img02", "from a")};
    b.rules = {Rule(0, "img05", "from b"), Rule(1, "img05", "from b")};
    Project().SetProviders({{0, a}});
    std::atomic<bool> done{false};
    std::thread tips([&] {
        while (!done) Tip(L"fan", L"1");
    });
    for (int i = 0; i < 200; ++i) {
        NotifyProviderMap map = i % 2 ? NotifyProviderMap{{0, a}} : NotifyProviderMap{{0, b}};
        EXPECT_EQ(Command(CMD_SET_CHAT_SETTINGS, &map), 1);
    }
    done = true;
    tips.join();
    const auto texts = Texts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_TRUE((texts[0] == Folder() + "/img02.gif" && texts[1] == "from a") ||
                (texts[0] == Folder() + "/img05.gif" && texts[1] == "from b"))
        << texts[0] << " " << texts[1];
}

}  // namespace
