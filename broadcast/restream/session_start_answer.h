#pragma once
// The backend's answer to the HTTPS session-start request:
// {"success": true, "data": {"ws_api": "wss://...", "session_id": "...", "token": "..."}}.
#include <optional>
#include <string>

namespace bcast {

struct SessionStartAnswer {
    std::string wsApi;
    std::string sessionId;
    std::string token;
};

// None unless the body is a JSON object whose "success" is JSON true (the string "true" is not).
// A field that is missing or not a string is empty.
std::optional<SessionStartAnswer> ParseSessionStartAnswer(const std::string& body);

}  // namespace bcast
