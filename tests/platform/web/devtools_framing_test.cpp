/*
 * Checks how a stream of bytes is cut into messages at NUL bytes, under a bound on their size. The
 * framer keeps unfinished bytes from one feed to the next, so the same messages must come out
 * however the bytes are split. Passing the bound spends it for good, and later input is refused.
 */
#include "platform/web/devtools_framing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using platform::web::PipeFramer;

namespace {

// Feeds the pieces in order; the messages cut, and whether every feed was taken.
std::pair<std::vector<std::string>, bool> Cut(const std::vector<std::string>& pieces, size_t max = 64) {
    PipeFramer framer(max);
    std::vector<std::string> messages;
    // Feed stands left of the && so that pieces after a refused one are still fed, while a single
    // refusal keeps the result false.
    bool taken = true;
    for (const std::string& piece : pieces)
        taken = framer.Feed(piece.data(), piece.size(), [&](std::string&& m) { messages.push_back(std::move(m)); }) && taken;
    return {messages, taken};
}

TEST(PipeFramer, CutsMessagesAtEachNulWhateverTheReadsLookLike) {
    using namespace std::string_literals;
    struct Case {
        const char* name;
        std::vector<std::string> pieces;
        std::vector<std::string> messages;
    };
    // In the partial case the first feed gives A and keeps B, and the second completes BC. The
    // framer looks at neither JSON nor UTF-8.
    const Case cases[] = {
        {"one read", {"{\"a\":1}\0"s}, {"{\"a\":1}"}},
        {"split in the middle", {"{\"a\"", ":1}\0"s}, {"{\"a\":1}"}},
        {"byte by byte", {"{", "}", "\0"s}, {"{}"}},
        {"two in one read", {"{\"a\":1}\0{\"b\":2}\0"s}, {"{\"a\":1}", "{\"b\":2}"}},
        {"second one partial", {"A\0B"s, "C\0"s}, {"A", "BC"}},
        {"empty messages skipped", {"\0\0A\0\0"s}, {"A"}},
        {"unfinished stays pending", {"A\0pending"s}, {"A"}},
        {"garbage bytes are still cut", {"\xff\xfe\0not json\0"s}, {"\xff\xfe", "not json"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [messages, taken] = Cut(c.pieces);
        EXPECT_EQ(messages, c.messages);
        EXPECT_TRUE(taken);
    }
}

TEST(PipeFramer, AMessageOverTheBoundSpendsTheFramer) {
    using namespace std::string_literals;
    // Exactly the bound passes; one byte more, in one read or spread over several, does not.
    EXPECT_TRUE(Cut({std::string(8, 'x') + "\0"s}, 8).second);
    // The NUL does not count: eight x and a NUL passed above. The second list comes to 4 + 4 + 1 =
    // 9 bytes with no NUL, so pending bytes are measured too.
    for (const auto& pieces : {std::vector<std::string>{std::string(9, 'x') + "\0"s},
                               std::vector<std::string>{"xxxx", "xxxx", "x"}}) {
        PipeFramer framer(8);
        int messages = 0;
        bool taken = true;
        // Holds the answer of the last feed only, which is the one that passes the bound in both
        // lists.
        for (const auto& piece : pieces) taken = framer.Feed(piece.data(), piece.size(), [&](std::string&&) { ++messages; });
        EXPECT_FALSE(taken);
        EXPECT_TRUE(framer.Spent());
        const std::string later = "ok\0"s;
        EXPECT_FALSE(framer.Feed(later.data(), later.size(), [&](std::string&&) { ++messages; }));
        EXPECT_EQ(messages, 0);
    }
}

}  // namespace
