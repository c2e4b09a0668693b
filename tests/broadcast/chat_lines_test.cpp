// The chat line protocol and the server list parser, from the edge cases of the site's protocol.
#include "broadcast/chat/chat_lines.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "broadcast/chat/chat_client.h"
#include "broadcast/chat/chat_server_list.h"

namespace {

using chat::ParseChatServerList;

TEST(ChatServerList, NamesTable) {
    const std::string name31(31, 'a');
    const std::string name32(32, 'b');
    const struct {
        std::string script;
        std::vector<std::string> names;
    } cases[] = {
        {R"(var c = {"chat_servers":["video1","video2","video3"],"x":1};)", {"video1", "video2", "video3"}},
        {R"({"chat_servers": ["a", "b"]})", {"a", "b"}},
        {R"({"chat_servers":[")" + name31 + R"(","c"]})", {name31, "c"}},
        {R"({"chat_servers":["a",")" + name32 + R"(","c"]})", {"a"}},  // too long: the list ends
        {R"({"chat_servers":["a","","c"]})", {"a"}},                   // empty: the list ends
        {R"({"servers":["a","b"]})", {}},                               // no key
        {R"({"chat_servers":[]})", {}},
        {R"({"chat_servers":["a","b")", {}},                            // no end
        {R"({"chat_servers":["evil.example.org/x?","b"]})", {}},         // hostile names: none at all
        {R"({"chat_servers":["a b"]})", {}},
        {R"({"chat_servers":["a@b"]})", {}},
        {"\"chat_servers\":[\"a\xff\"]", {}},
        {R"({"chat_servers":["Video-7"]})", {"Video-7"}},
        {"", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseChatServerList(c.script), c.names) << c.script;
}

TEST(ChatServerList, UrlOfTheDrawnNameOrTheFallback) {
    const std::vector<std::string> names{"a", "b", "c"};
    EXPECT_EQ(chat::ChatServerUrl(names, 4, "chat.example", "ws://f:1/fcsl"), "ws://b.chat.example:8080/fcsl");
    EXPECT_EQ(chat::ChatServerUrl(names, 0xFFFFFFFFu, "d", ""), "ws://a.d:8080/fcsl");
    EXPECT_EQ(chat::ChatServerUrl({}, 4, "chat.example", "ws://f:1/fcsl"), "ws://f:1/fcsl");
}

TEST(ChatLines, OutgoingLines) {
    EXPECT_EQ(chat::FrameLine("0 0 0 0 0"), std::string("0 0 0 0 0\n\0", 11));
    EXPECT_EQ(chat::LoginLine("vizor:pamlo"), "1 0 0 20071025 0 vizor:pamlo");
    EXPECT_EQ(chat::LookupLine(42, "Some_User9"), "10 42 0 1427304474 0 some_user9");
    const std::string longName(80, 'Q');
    EXPECT_EQ(chat::LookupLine(1, longName), "10 1 0 1427304474 0 " + std::string(80, 'q'));
    EXPECT_EQ(chat::JoinLine(42, 100000222), "51 42 0 100000222 1");
}

TEST(ChatLines, TypeFromTheHeaderTable) {
    const struct {
        std::string line;
        std::optional<uint8_t> type;
    } cases[] = {
        {"00426 0 0 0", 6},          // 4 length digits, blank at 5
        {"004210 0 0 0", 10},        // 4 length digits, blank at 6
        {"0000426 0 0 0", 6},        // 6 length digits, blank at 7
        {"00004210 0 0 0", 10},      // 6 length digits, blank at 8
        {"00400 7 8 9", 0},
        {"00004299 x", 99},          // other types come out; the client ignores them
        {"0042060108 1 2", std::nullopt},  // ten digits, no blank
        {"0042 6 x", std::nullopt},  // blank at 4
        {"004210007 x", std::nullopt},  // blank at 9
        {"abcde6 x", std::nullopt},
        {"0042x 1", std::nullopt},
        {"", std::nullopt},
        {std::string("0042\0" "6 x", 8), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(chat::LineType(c.line), c.type) << c.line;
}

TEST(ChatLines, SessionIdIsTheThirdNumber) {
    EXPECT_EQ(chat::SessionIdOf("00200 0 4711 0 0"), 4711u);
    EXPECT_EQ(chat::SessionIdOf("00200 0 4711"), 4711u);
    EXPECT_EQ(chat::SessionIdOf("00200 0"), std::nullopt);
    EXPECT_EQ(chat::SessionIdOf("00200 0 x"), std::nullopt);
    EXPECT_EQ(chat::SessionIdOf(""), std::nullopt);
}

TEST(ChatLines, TipTable) {
    const struct {
        std::string decoded;
        bool tip;
        std::string nick, amount;
    } cases[] = {
        {R"(0000426 0 0 0 0 {"tokens":25,"u":[7,"fan_1",3]})", true, "fan_1", "25"},
        {R"(0000426 0 0 0 0 {"tokens":"25","u":[7,"fan_1",3]})", true, "fan_1", "25"},  // quoted: the same
        {R"(00426 {"u":[7,"Big_Tipper"],"tokens":100})", true, "Big_Tipper", "100"},
        {R"(00426 {"tokens":x25,"u":[7,"fan"]})", false, "", ""},     // a letter after the key
        {R"(00426 {"tokens":"x25","u":[7,"fan"]})", false, "", ""},
        {R"(00426 {"tokens":25,"user":[7,"fan"]})", false, "", ""},   // no "u" key
        {R"(00426 {"tokens":25,"u":[7]})", false, "", ""},             // no nick
        {R"(00426 {"tokens":25,"u":[7,"fan two"]})", true, "fan", "25"},  // a blank ends the nick
        {R"(00426 {"tokens":25,"u":[7,"fan"x"]})", true, "fan", "25"},    // so does a quote
        {"00426 {\"tokens\":7,\"u\":[7,\"J\u00fcrgen_\u738b\U0001F600 x\"]}", true, "J\u00fcrgen_\u738b\U0001F600", "7"},
        {R"(00426 {"tokens":25,"u":[7,""]})", false, "", ""},
        {R"(00426 {"tokens":,"u":[7,"fan"]})", false, "", ""},
        {R"(00426 {"tokens":)", false, "", ""},
        {"", false, "", ""},
    };
    for (const auto& c : cases) {
        const auto tip = chat::TipOf(c.decoded);
        ASSERT_EQ(tip.has_value(), c.tip) << c.decoded;
        if (!tip) continue;
        EXPECT_EQ(tip->nick, c.nick) << c.decoded;
        EXPECT_EQ(tip->amount, c.amount) << c.decoded;
    }
}

// The lookup line carries the name lower-cased, but the answer must name it as configured.
TEST(ChatLines, LookupAnswerMatchesTheConfiguredCaseOnly) {
    const struct {
        std::string decoded, user;
        std::optional<uint32_t> room;
    } cases[] = {
        {R"(010010 222 0 0 0 {"nm":"Performer","uid":222})", "Performer", 100000222u},
        {R"(010010 222 0 0 0 {"nm":"performer","uid":222})", "Performer", std::nullopt},
        {R"(010010 222 0 0 0 {"nm":"performer","uid":222})", "performer", 100000222u},
        {R"(010010 222 0 0 0 {"nm":"Performer2"})", "Performer", std::nullopt},
        {R"(010010 x 0 {"nm":"Performer"})", "Performer", std::nullopt},  // no second number
        {R"(010010 {"nm":"Performer"})", "Performer", std::nullopt},
        {R"(010010 4294967295 {"nm":"a"})", "a", 99999999u},  // the room id wraps as the site's does
    };
    for (const auto& c : cases) EXPECT_EQ(chat::RoomOf(c.decoded, c.user), c.room) << c.decoded;
}

}  // namespace

// A line is handled only by the client that read it, and only while that client is the current
// one: a client let go after an overrun stop must not feed its successor.
TEST(ChatDispatch, OnlyTheCurrentClientHandlesTheLinesItRead) {
    std::vector<std::string> tips;
    const auto Recording = [&tips](const char* who) {
        return [&tips, who](uint8_t, const std::map<std::wstring, std::wstring>& values) {
            tips.push_back(who + std::string(" ") + std::string(values.at(L"tokens").begin(), values.at(L"tokens").end()));
        };
    };
    ChatClient letGo("performer", {}, Recording("let go"));
    ChatClient current("performer", {}, Recording("current"));
    const std::string tip = R"(00426 0 0 0 0 {"tokens":25,"u":[7,"fan"]})";

    g_chatClient = &current;
    DispatchChatMessage(letGo, tip);    // read by the client let go: dropped
    DispatchChatMessage(current, tip);  // read by the current one: its own tip
    g_chatClient = nullptr;
    DispatchChatMessage(current, tip);  // no current client: dropped
    EXPECT_EQ(tips, (std::vector<std::string>{"current 25"}));
}
