/*
 * Checks the reading and writing of DevTools JSON without a connection. ParseDevToolsMessage sorts
 * a whole text into reply or event and refuses other shapes. The event parsers then take the
 * params or result of such a message and give typed fields, or nothing when a needed field is
 * missing or has the wrong type.
 */
#include "platform/web/devtools_events.h"
#include "platform/web/devtools_message.h"

#include <gtest/gtest.h>

using namespace platform::web;

namespace {

TEST(DevToolsMessage, RepliesAndEventsAreReadAndEverythingElseRefused) {
    const auto reply = ParseDevToolsMessage(R"({"id":7,"result":{"targetId":"T"},"sessionId":"S"})");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->kind, DevToolsMessage::Kind::kReply);
    EXPECT_EQ(reply->id, 7);
    EXPECT_EQ(reply->sessionId, "S");
    EXPECT_EQ(StringField(reply->result, "targetId"), "T");
    EXPECT_TRUE(reply->error.empty());

    const auto failed = ParseDevToolsMessage(R"({"id":8,"error":{"code":-32000,"message":"No target"}})");
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->error, "No target");
    // An empty error is what marks success, as in the first reply, so a failure without a message
    // must still get some text.
    const auto silent = ParseDevToolsMessage(R"({"id":9,"error":{}})");
    ASSERT_TRUE(silent);
    EXPECT_FALSE(silent->error.empty()) << "a failure without text still reads as one";

    const auto event = ParseDevToolsMessage(R"({"method":"Page.frameStoppedLoading","params":{"frameId":"F"}})");
    ASSERT_TRUE(event);
    EXPECT_EQ(event->kind, DevToolsMessage::Kind::kEvent);
    EXPECT_EQ(event->method, "Page.frameStoppedLoading");
    EXPECT_TRUE(event->sessionId.empty());
    EXPECT_EQ(ParseFrameId(event->params), "F");
    // Missing params become an object, so a handler can look up fields without checking first.
    // Params of another type are refused below.
    EXPECT_TRUE(ParseDevToolsMessage(R"({"method":"X"})")->params.is_object());

    // An id that is text, negative or a fraction is refused, and so is one without a result object
    // or an error object. A method must be text and not empty, and a session id must be text. The
    // last entry lacks its closing brace.
    for (const char* text : {"", "not json", "[1,2]", "42", "{}", R"({"id":"7","result":{}})", R"({"id":-1,"result":{}})",
                             R"({"id":1.5,"result":{}})", R"({"id":1})", R"({"id":1,"result":[]})", R"({"id":1,"error":"x"})",
                             R"({"method":7})", R"({"method":""})", R"({"method":"X","params":[]})",
                             R"({"method":"X","sessionId":5})", "{\"id\":1,\"result\":{}"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(ParseDevToolsMessage(text));
    }
}

TEST(DevToolsMessage, CommandsCarryTheirSessionOnlyWhenTheyHaveOne) {
    // Compared as parsed JSON, so the order of the keys in the text does not matter.
    EXPECT_EQ(Json::parse(DevToolsCommand(3, "Page.enable", Json::object(), "S")),
              Json({{"id", 3}, {"method", "Page.enable"}, {"params", Json::object()}, {"sessionId", "S"}}));
    // An empty session leaves the key out altogether instead of sending an empty text.
    EXPECT_FALSE(Json::parse(DevToolsCommand(4, "Browser.getVersion", nullptr, "")).contains("sessionId"));
    // A caller's text that is no UTF-8 is replaced, not thrown over.
    EXPECT_NO_THROW(Json::parse(DevToolsCommand(5, "Page.navigate", {{"url", "http://a/\xff"}}, "S")));
}

TEST(DevToolsEvents, FieldsAreTakenOnlyWithTheirTypes) {
    const auto frame = ParseBeginFrameResult(Json::parse(R"({"hasDamage":true,"screenshotData":"QUJD"})"));
    ASSERT_TRUE(frame);
    EXPECT_TRUE(frame->hasDamage);
    EXPECT_EQ(frame->picture, "QUJD");
    // The picture is optional: one of the wrong type is dropped and the frame still counts.
    // hasDamage is required, and the number 1 below is not taken for true.
    const auto still = ParseBeginFrameResult(Json::parse(R"({"hasDamage":false,"screenshotData":7})"));
    ASSERT_TRUE(still);
    EXPECT_FALSE(still->hasDamage);
    EXPECT_FALSE(still->picture) << "a picture that is no text is none";
    EXPECT_FALSE(ParseBeginFrameResult(Json::parse(R"({"hasDamage":1,"screenshotData":"QUJD"})")));
    EXPECT_FALSE(ParseBeginFrameResult(Json::parse(R"([true])")));

    const auto document = ParseDocumentResponse(
        Json::parse(R"({"type":"Document","frameId":"F","response":{"status":404,"url":"u"}})"));
    ASSERT_TRUE(document);
    EXPECT_EQ(document->frameId, "F");
    EXPECT_EQ(document->status, 404);
    // Each entry has one fault: another resource type, no frame id, a status that is text,
    // negative or far beyond a 32-bit integer, and a response that is no object.
    for (const char* params : {R"({"type":"Script","frameId":"F","response":{"status":200}})",
                               R"({"type":"Document","response":{"status":200}})",
                               R"({"type":"Document","frameId":"F","response":{"status":"200"}})",
                               R"({"type":"Document","frameId":"F","response":{"status":-1}})",
                               R"({"type":"Document","frameId":"F","response":{"status":1e12}})",
                               R"({"type":"Document","frameId":"F","response":[]})"}) {
        SCOPED_TRACE(params);
        EXPECT_FALSE(ParseDocumentResponse(Json::parse(params)));
    }
    EXPECT_EQ(ParseWindowOpenUrl(Json::parse(R"({"url":"http://x/"})")), "http://x/");
    EXPECT_EQ(ParseDetachedSession(Json::parse(R"({"sessionId":"S","targetId":"T"})")), "S");
    EXPECT_FALSE(ParseFrameId(Json::parse(R"({"frameId":1})")));
}

TEST(DevToolsEvents, ConsoleMessagesJoinTheirArgumentsAndNameTheirLine) {
    // An argument gives its value, else its description, else the name of its type. So "a", 42,
    // Window and the bare undefined are joined by single spaces.
    const auto message = ParseConsoleMessage(Json::parse(
        R"({"type":"warning","args":[{"type":"string","value":"a"},{"type":"number","value":42},)"
        R"({"type":"object","description":"Window"},{"type":"undefined"}],)"
        R"("stackTrace":{"callFrames":[{"url":"http://x/p.html","lineNumber":4}]}})"));
    ASSERT_TRUE(message);
    EXPECT_EQ(message->level, "warning");
    EXPECT_EQ(message->text, "a 42 Window undefined");
    EXPECT_EQ(message->source, "http://x/p.html");
    EXPECT_EQ(message->line, 5);
    const auto bare = ParseConsoleMessage(Json::parse(R"({"type":"log","args":"x","stackTrace":{"callFrames":[1]}})"));
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->text, "");
    EXPECT_EQ(bare->line, 0);
    EXPECT_FALSE(ParseConsoleMessage(Json::parse(R"({"args":[]})")));
}

}  // namespace
