#pragma once
// The fields the framework reads from Chromium's events and answers, taken out of their parameters with
// every type checked: an event that lacks what it needs gives nothing and is ignored.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/web/devtools_message.h"

namespace platform::web {

// The answer to "HeadlessExperimental.beginFrame": whether the frame changed the page, and its
// picture (base64 JPEG) when one was asked for.
struct BeginFrameResult {
    bool hasDamage = false;
    std::optional<std::string> picture;
};
std::optional<BeginFrameResult> ParseBeginFrameResult(const Json& result);

// "Network.responseReceived" for a frame's document (other resources give nothing).
struct DocumentResponse {
    std::string frameId;
    int status = 0;
};
std::optional<DocumentResponse> ParseDocumentResponse(const Json& params);

// "Page.frameStartedLoading" and "Page.frameStoppedLoading".
std::optional<std::string> ParseFrameId(const Json& params);
// "Page.windowOpen": the address the page wanted to open.
std::optional<std::string> ParseWindowOpenUrl(const Json& params);
// "Target.detachedFromTarget": the session that ended.
std::optional<std::string> ParseDetachedSession(const Json& params);

// "Runtime.consoleAPICalled": what a page wrote to its console.
struct ConsoleMessage {
    std::string level;    // "log", "warning", "error", ...
    std::string text;     // the arguments' values or descriptions, separated by blanks
    std::string source;   // the calling script's address, when known
    int line = 0;         // 1-based, 0 when unknown
};
std::optional<ConsoleMessage> ParseConsoleMessage(const Json& params);

}  // namespace platform::web
