#pragma once
// The bytes of the shared-memory link between kestrava and brovix: the names of its sections
// and events, the command records in the COMMAND section, the isReady reply, and the data
// records (pictures, sound) in the VIDEO and AUDIO sections. Integers are little-endian.
//
// Everything read here comes from another process, which may write while we read: readers copy
// a command record out of the section before checking it, read a data record's count once, and
// never trust a count or length beyond the section.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace avlink {

inline constexpr size_t kCommandSectionSize = 1028;
inline constexpr size_t kCommandHeaderSize = 40;  // total length, 32-byte name, payload length
inline constexpr size_t kCommandNameSize = 32;
inline constexpr size_t kMaxCommandPayload = kCommandSectionSize - kCommandHeaderSize;  // 988
inline constexpr size_t kIsReadyReplySize = 44;
inline constexpr size_t kVideoDataCapacity = 9437184;  // 2048 x 1152 x 4
inline constexpr size_t kAudioDataCapacity = 16384;    // 4096 stereo 16-bit frames
inline constexpr size_t kDataCountSize = 4;
inline constexpr size_t kVideoSectionSize = kDataCountSize + kVideoDataCapacity;
inline constexpr size_t kAudioSectionSize = kDataCountSize + kAudioDataCapacity;

// The eleven commands, and their names as sent.
enum class Command {
    kSetTarget, kSetViewport, kSetImageFormat, kSetAudioFormat, kSelect, kUpdate, kClose, kPause,
    kResume, kIsReady, kSetScrollPosition,
};
const char* CommandName(Command command);
// Matched without regard to ASCII letter case.
std::optional<Command> CommandFromName(std::string_view name);
// The exact payload size of a command with a fixed payload; empty for the two texts.
std::optional<size_t> FixedPayloadSize(Command command);

// Names of one connection's objects: the fixed text and the id in decimal.
struct LinkNames {
    std::string commandSection, commandEvent, replyEvent, videoSection, videoEvent, audioSection, audioEvent;
};
LinkNames LinkNamesFor(int32_t connectionId);

// A whole command record (header and payload); empty when the payload exceeds 988 bytes. The
// name is cut at 32 bytes.
std::vector<uint8_t> EncodeCommandRecord(std::string_view name, std::span<const uint8_t> payload);

// A command taken from a copy of the COMMAND section.
struct ReceivedCommand {
    Command command{};
    std::span<const uint8_t> payload;  // into the copy
    std::span<const uint8_t> record;   // header and payload
};
enum class RecordCheck {
    kEmpty,      // total length 0: nothing to do
    kReply,      // an isReady reply left in the section, not a command
    kValid,
    kMalformed,  // lengths that disagree or exceed the section, a wrong payload size, an unknown name
};
// Checks the record at the start of `section` (a private copy) and fills `out` when valid;
// `why` says what was wrong with a malformed record.
RecordCheck ReadCommandRecord(std::span<const uint8_t> section, ReceivedCommand& out, std::string* why = nullptr);

std::array<uint8_t, kIsReadyReplySize> EncodeIsReadyReply(bool ready);
// The ready word of an isReady reply at the start of `section`; empty when it holds none.
std::optional<bool> ReadIsReadyReply(std::span<const uint8_t> section);

// The bytes of the data record at the start of `section` for a count read once; empty when the
// count exceeds what the section holds behind it.
std::optional<std::span<const uint8_t>> DataRecordBytes(std::span<const uint8_t> section, uint32_t count);

// Little-endian 32-bit fields of payloads and headers.
void PutU32(uint8_t* at, uint32_t value);
uint32_t GetU32(const uint8_t* at);
inline int32_t GetI32(const uint8_t* at) { return static_cast<int32_t>(GetU32(at)); }
// A payload of 32-bit integers in order.
std::vector<uint8_t> IntPayload(std::initializer_list<int32_t> values);

}  // namespace avlink
