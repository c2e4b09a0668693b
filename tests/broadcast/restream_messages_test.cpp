// The restream session's JSON commands, the session-start answer and the rules for the backend's
// messages, without a network.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "broadcast/restream/restreaming_command.h"
#include "broadcast/restream/session_messages.h"
#include "broadcast/restream/session_start_answer.h"

namespace {

using bcast::restreaming;
using nlohmann::json;

// The id comes from a running counter, so the expected line is built around add.Id(). Sorted keys
// let the whole text be compared: command, command_id, name, url, whatever the order of the Set
// calls.
TEST(RestreamCommand, CarriesItsCommandAndItsOwnIdAsDecimalTextOnOneSortedLine) {
    restreaming::command add("destination.add");
    add.Set("url", "rtmp://h/app/key");
    add.Set("name", "3");
    add.Set("name", "4");  // replaced
    const std::string id = std::to_string(add.Id());
    EXPECT_EQ(add.Dump(), R"({"command":"destination.add","command_id":")" + id +
                              R"(","name":"4","url":"rtmp://h/app/key"})");
}

// With N as the first id, the reply takes N+1, the second command N+2, and asking NextCommandId
// itself takes N+3. Another command made in between would break these sums. A reply starts with
// its id and no command.
TEST(RestreamCommand, EachCommandTakesTheNextIdAndTheReplyConstructorTakesOneToo) {
    const restreaming::command first("a");
    const restreaming::command reply;
    const restreaming::command second("b");
    EXPECT_GT(first.Id(), 0);
    EXPECT_EQ(reply.Id(), first.Id() + 1);
    EXPECT_EQ(second.Id(), first.Id() + 2);
    EXPECT_EQ(bcast::NextCommandId(), first.Id() + 3);
    EXPECT_EQ(reply.Dump(), R"({"command_id":")" + std::to_string(reply.Id()) + R"("})");
}

// Two outcomes are kept apart: text that does not parse gives no message, while valid JSON that is
// not an object gives an empty one.
TEST(RestreamCommand, ReadsOnlyObjectsAndTakesNoIdForAReceivedMessage) {
    const int64_t before = bcast::NextCommandId();
    EXPECT_FALSE(restreaming::command::FromJson("{not json"));
    EXPECT_FALSE(restreaming::command::FromJson(""));
    for (const char* notAnObject : {"[1,2]", "\"text\"", "17", "null"}) {
        SCOPED_TRACE(notAnObject);
        const auto read = restreaming::command::FromJson(notAnObject);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->Dump(), "{}");
    }
    const auto read = restreaming::command::FromJson(R"({"answer":"x","success":true,"n":1})");
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->IsTrue("success"));
    EXPECT_EQ(read->Text("answer"), "x");
    EXPECT_EQ(read->Text("n"), "");  // not a string
    // NextCommandId gave `before` at the start, so getting before + 1 here shows that none of the
    // reads above used up an id.
    EXPECT_EQ(bcast::NextCommandId(), before + 1);
}

TEST(RestreamCommand, TextThatIsNotUtf8IsReplacedNotThrown) {
    restreaming::command message("x");
    // The literal is split because "\xffb" would be read as one longer hex escape. The lone byte
    // FF is not valid UTF-8 and comes out as U+FFFD, the bytes EF BF BD.
    message.Set("name", std::string("a\xff" "b"));
    EXPECT_NE(message.Dump().find("\"name\":\"a\xEF\xBF\xBD" "b\""), std::string::npos);
}

// The text "true" and the number 1 are refused just like false or a missing field. The body [true]
// parses but is no object, so it is refused as well.
TEST(SessionStartAnswer, NeedsSuccessAsJsonTrue) {
    struct Case {
        const char* body;
        bool accepted;
    } cases[] = {
        {R"({"success":true,"data":{"ws_api":"wss://h/ws","session_id":"s","token":"t"}})", true},
        {R"({"success":"true","data":{"ws_api":"wss://h/ws"}})", false},
        {R"({"success":1,"data":{}})", false},
        {R"({"success":false})", false},
        {R"({"data":{"ws_api":"wss://h/ws"}})", false},
        {R"([true])", false},
        {"not json", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(bcast::ParseSessionStartAnswer(c.body).has_value(), c.accepted);
    }
    // The first case is parsed again to check its fields; the loop looks at acceptance alone.
    const auto answer = bcast::ParseSessionStartAnswer(
        R"({"success":true,"data":{"ws_api":"wss://h/ws","session_id":"s","token":"t"}})");
    EXPECT_EQ(answer->wsApi, "wss://h/ws");
    EXPECT_EQ(answer->sessionId, "s");
    EXPECT_EQ(answer->token, "t");
}

// Acceptance rests on success, not on the data: a number for ws_api, a missing session_id and a
// data value that is no object still give an answer. A caller therefore has to expect an empty
// wsApi.
TEST(SessionStartAnswer, MissingOrNonTextFieldsAreEmpty) {
    const auto answer = bcast::ParseSessionStartAnswer(R"({"success":true,"data":{"ws_api":7,"token":"t"}})");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->wsApi, "");
    EXPECT_EQ(answer->sessionId, "");
    EXPECT_EQ(answer->token, "t");
    const auto noData = bcast::ParseSessionStartAnswer(R"({"success":true,"data":"x"})");
    ASSERT_TRUE(noData);
    EXPECT_EQ(noData->wsApi, "");
}

// One message through the rules, with what they sent back, reported and traced.
struct Handled {
    // Replies are kept parsed, so comparisons do not depend on key order or spacing.
    std::vector<json> replies;
    // Pairs of output number and state, in the order they were reported.
    std::vector<std::pair<int32_t, int32_t>> reports;
    std::string traces;
};

// The state is the caller's and carries over from one call to the next, which lets a test play a
// whole exchange. A reply that is not valid JSON makes json::parse throw and so fails the test.
Handled Handle(bcast::SessionClientState& state, const std::string& payload) {
    Handled handled;
    // Capturing has to begin before the message is handled, and googletest allows one stdout
    // capture at a time; GetCapturedStdout ends it, so the next call can start its own.
    testing::internal::CaptureStdout();
    bcast::HandleSessionMessage(
        payload, state,
        [&](const std::string& text) {
            handled.replies.push_back(json::parse(text));
            // Tells the rules that the reply was sent.
            return true;
        },
        [&](int32_t id, int32_t s) { handled.reports.emplace_back(id, s); });
    handled.traces = testing::internal::GetCapturedStdout();
    return handled;
}

TEST(SessionMessages, APingIsAnsweredWithItsCommandAndIdAllAsText) {
    bcast::SessionClientState state;
    const Handled handled = Handle(state, R"({"command":"session.ping","command_id":"17"})");
    ASSERT_EQ(handled.replies.size(), 1u);
    // In the outgoing answer success is the text "true", unlike incoming answers, where it has to
    // be a JSON boolean. The id 17 goes back as the text it came in.
    EXPECT_EQ(handled.replies[0], (json{{"answer", "session.ping"}, {"command_id", "17"}, {"success", "true"}}));
    EXPECT_EQ(handled.traces, "On_message --------------------->\nping--------------------->\n"
                              "cmd------>{\"command\":\"session.ping\",\"command_id\":\"17\"}\n");
}

TEST(SessionMessages, ServerInfoIsOnlyTraced) {
    bcast::SessionClientState state;
    const Handled handled = Handle(state, R"({"answer":"server.info","success":true})");
    EXPECT_TRUE(handled.replies.empty());
    EXPECT_TRUE(handled.reports.empty());
    EXPECT_EQ(handled.traces, "On_message --------------------->\ninfo--------------------->\n"
                              "cmd------>{\"answer\":\"server.info\",\"success\":true}\n");
}

// The steps share one state and build on each other, so their order matters. The refused connect
// and create come before the accepted ones, to show that they leave the flag and the URL unset.
TEST(SessionMessages, AnswersSetAndClearTheSessionFlagAndTheIngestUrlOnlyWhenSuccessIsJsonTrue) {
    bcast::SessionClientState state;
    Handle(state, R"({"answer":"session.connect","command_id":"1","success":"true"})");
    EXPECT_FALSE(state.sessionConnected);
    Handle(state, R"({"answer":"session.connect","command_id":"1","success":true})");
    EXPECT_TRUE(state.sessionConnected);
    Handle(state, R"({"answer":"restreaming.create","command_id":"2","success":false,"url":"rtmp://a/b/c"})");
    EXPECT_EQ(state.IngestUrl(), "");
    const Handled created =
        Handle(state, R"({"answer":"restreaming.create","command_id":"2","success":true,"url":"rtmp://h/live/secretkey"})");
    EXPECT_EQ(state.IngestUrl(), "rtmp://h/live/secretkey");
    // The state keeps the full URL while the trace masks its last path segment: here the nine
    // characters of "secretkey" become nine stars. The check after this one makes sure the key
    // does not slip out through another trace, such as the payload's.
    EXPECT_THAT(created.traces, testing::HasSubstr("rtmp://h/live/*********"));
    EXPECT_THAT(created.traces, testing::Not(testing::HasSubstr("secretkey")));
    // The destroy answer carries success false and still clears both the flag and the URL.
    Handle(state, R"({"answer":"session.destroy","command_id":"3","success":false})");
    EXPECT_FALSE(state.sessionConnected);
    EXPECT_EQ(state.IngestUrl(), "");
}

TEST(SessionMessages, DestinationAnswersReportTheOutputsStates) {
    // Links command ids to outputs: 40 and 42 belong to output 7, 41 to output 8. An answer names
    // just the command id, so this is how its output is found.
    bcast::SessionClientState state;
    state.AddPending(40, 7);
    state.AddPending(41, 8);
    state.AddPending(42, 7);
    using Reports = std::vector<std::pair<int32_t, int32_t>>;
    // The cases run in order on one state. Ids 41 and 42 are each answered twice with the same
    // reports, so an answer does not use up its pending entry. An accepted add reports state 2, a
    // refused one 7, 5, 6 in that order, and a remove reports 6 either way. An id that is a
    // number, unknown, or has trailing characters as in "40x" matches no output and reports
    // nothing.
    struct Case {
        const char* payload;
        Reports reports;
        const char* trace;  // expected among the traces ("" none)
    } cases[] = {
        {R"({"answer":"destination.add","command_id":"40","success":true})", {{7, 2}}, "destination.add == idx = 7\n"},
        {R"({"answer":"destination.add","command_id":"41","success":false})", {{8, 7}, {8, 5}, {8, 6}}, ""},
        {R"({"answer":"destination.add","command_id":"41","success":"true"})", {{8, 7}, {8, 5}, {8, 6}}, ""},
        {R"({"answer":"destination.add","command_id":40,"success":true})", {}, "destination.add == idx = -1\n"},
        {R"({"answer":"destination.add","command_id":"99","success":true})", {}, "destination.add == idx = -1\n"},
        {R"({"answer":"destination.add","command_id":"40x","success":true})", {}, "destination.add == idx = -1\n"},
        {R"({"answer":"destination.add","command_id":"99","success":false})", {}, ""},
        {R"({"answer":"destination.remove","command_id":"42","success":true})", {{7, 6}}, "destination.remove == idx = 7\n"},
        {R"({"answer":"destination.remove","command_id":"42","success":false})", {{7, 6}}, "destination.remove == idx = 7\n"},
        {R"({"answer":"destination.remove","command_id":"99","success":true})", {}, ""},
        {R"({"answer":"destination.remove","command_id":42,"success":true})", {}, ""},
        {R"({"answer":"something.else","command_id":"40","success":true})", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.payload);
        const Handled handled = Handle(state, c.payload);
        EXPECT_EQ(handled.reports, c.reports);
        EXPECT_TRUE(handled.replies.empty());
        // An empty trace text means that the traces of this case are not checked.
        if (*c.trace) {
            EXPECT_THAT(handled.traces, testing::HasSubstr(c.trace));
        }
    }
}

// The first trace is written before parsing and the cmd trace after it, so one lone line shows
// that handling stopped at the parse. The payloads include cut-off JSON, bytes that are not UTF-8,
// empty text and 100000 open brackets, which must not exhaust the stack.
TEST(SessionMessages, GarbageIsDroppedAfterTheFirstTrace) {
    bcast::SessionClientState state;
    state.AddPending(1, 1);
    for (const std::string& payload : {std::string("{\"answer\":"), std::string("\xff\xfe"), std::string(""),
                                      std::string(100000, '['), std::string("{\"answer\":\"destination.add\"")}) {
        const Handled handled = Handle(state, payload);
        EXPECT_EQ(handled.traces, "On_message --------------------->\n");
        EXPECT_TRUE(handled.reports.empty());
        EXPECT_TRUE(handled.replies.empty());
    }
    // An array is valid JSON, so it gets as far as the cmd trace, but it matches no command or
    // answer.
    const Handled notAnObject = Handle(state, "[1]");
    EXPECT_EQ(notAnObject.traces, "On_message --------------------->\ncmd------>[1]\n");
}

// Reading stops at the first character that is no digit, so "7abc" gives 7, whereas a command id
// such as "40x" is refused whole. A value beyond 32 bits gives 0 and is not clamped to 2147483647.
// A result of 0 can thus also mean that no number was read.
TEST(SessionMessages, DestinationNumbersAreLeadingDecimalIntegersElseZero) {
    EXPECT_EQ(bcast::DestinationNumber("12"), 12);
    EXPECT_EQ(bcast::DestinationNumber("-3"), -3);
    EXPECT_EQ(bcast::DestinationNumber("7abc"), 7);
    EXPECT_EQ(bcast::DestinationNumber("abc"), 0);
    EXPECT_EQ(bcast::DestinationNumber(""), 0);
    EXPECT_EQ(bcast::DestinationNumber("99999999999"), 0);
}

}  // namespace
