// What Chromium's DevTools pipe brings the page renderer's framework: the byte stream cut into
// NUL-terminated messages in reads of any size, each message read as an answer or an event, the
// fields the framework takes from events and answers, and the frames' pictures decoded to a view.
// First byte: the size of the reads (1 to 256); the rest is the stream.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/web/devtools_events.h"
#include "platform/web/devtools_framing.h"
#include "platform/web/devtools_message.h"
#include "platform/web/frame_decoder.h"
#include "platform/web/load_tracker.h"

namespace {

using namespace platform::web;

void ReadMessage(const std::string& text, FrameDecoder& decoder, LoadTracker& loads) {
    const auto message = ParseDevToolsMessage(text);
    if (!message) return;
    if (message->kind == DevToolsMessage::Kind::kReply) {
        // What the framework reads from answers.
        StringField(message->result, "targetId");
        StringField(message->result, "sessionId");
        if (const auto frame = ParseBeginFrameResult(message->result); frame && frame->picture) {
            std::vector<uint8_t> pixels;
            if (decoder.Decode(*frame->picture, 48, 32, pixels) && pixels.size() != 48u * 32u * 4u) __builtin_trap();
        }
        if (message->id < 0) __builtin_trap();
        return;
    }
    // Every reader on every event, whatever its name says.
    const Json& params = message->params;
    if (!params.is_object()) __builtin_trap();
    if (const auto response = ParseDocumentResponse(params)) loads.DocumentStatus(response->frameId, response->status);
    if (const auto frameId = ParseFrameId(params)) {
        if (message->method.size() % 2) loads.Started(*frameId);
        if (const auto status = loads.Stopped(*frameId); status && *status < 0) __builtin_trap();
    }
    ParseWindowOpenUrl(params);
    ParseDetachedSession(params);
    if (const auto console = ParseConsoleMessage(params); console && console->line < 0) __builtin_trap();
    // A command built from what came in must be JSON again.
    const std::string command = DevToolsCommand(message->id, message->method, params, message->sessionId);
    if (Json::parse(command, nullptr, false).is_discarded()) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const size_t chunk = size_t(data[0]) + 1;
    const char* stream = reinterpret_cast<const char*>(data + 1);
    size_t left = size - 1;
    // A small bound, so that oversized messages are reached often.
    PipeFramer framer(4096);
    FrameDecoder decoder;
    LoadTracker loads;
    while (left > 0) {
        const size_t piece = std::min(chunk, left);
        const bool taken = framer.Feed(stream, piece, [&](std::string&& text) {
            if (text.empty() || text.size() > 4096 || text.find('\0') != std::string::npos) __builtin_trap();
            ReadMessage(text, decoder, loads);
        });
        if (!taken) {
            if (!framer.Spent()) __builtin_trap();
            break;
        }
        stream += piece;
        left -= piece;
    }
    return 0;
}
