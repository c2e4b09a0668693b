#pragma once
// The webcam-site chat's line protocol as pure functions: the lines the client sends, how a
// received line's header gives its type, and what the client reads from the lines it handles.
// Every function takes any bytes: malformed input gives "nothing" (nullopt or empty), never a
// fault.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace chat {

inline constexpr const char* kHelloLine = "fcsws_20180422";
inline constexpr const char* kKeepAliveLine = "0 0 0 0 0";
inline constexpr uint8_t kSessionType = 0;
inline constexpr uint8_t kTipType = 6;
inline constexpr uint8_t kLookupType = 10;

// The payload of the binary message that carries `line`: its bytes, "\n" and one zero byte.
std::string FrameLine(std::string_view line);

std::string LoginLine(std::string_view guestCredential);
// The user name goes with its ASCII letters lower-cased, whole whatever its length.
std::string LookupLine(uint32_t sessionId, std::string_view userName);
std::string JoinLine(uint32_t sessionId, uint32_t roomId);

// The type of a received line, read from the line as received: 4 or 6 length digits (told by
// the first blank at index 5, 6 or 7, 8), then the type in 1 or 2 digits. nullopt when the line
// does not fit.
std::optional<uint8_t> LineType(std::string_view line);

// From a URL-decoded line of type 0: its third number (the length-and-type run is the first).
std::optional<uint32_t> SessionIdOf(std::string_view decoded);

// From a URL-decoded lookup answer: the room of `userName` (its second number + 100000000) when
// the answer names the user exactly as configured, letter case included.
std::optional<uint32_t> RoomOf(std::string_view decoded, std::string_view userName);

struct Tip {
    std::string nick;    // letters, digits and "_"
    std::string amount;  // decimal digits
};
// From a URL-decoded tip line: the tipper and the amount, both non-empty, else nullopt.
std::optional<Tip> TipOf(std::string_view decoded);

}  // namespace chat
