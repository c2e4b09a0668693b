/*
 * Turns commands, replies and data records into the bytes of the shared sections and back. One
 * table holds the command names and payload sizes, and both the lookups and the record check go
 * through it. A sender builds a payload and wraps it with EncodeCommandRecord; a receiver hands
 * its copy of the section to ReadCommandRecord, which makes sure that a field's bytes exist before
 * reading it. Nothing here keeps state between calls, and decoded records are views into the
 * caller's buffer, which must outlive them.
 */
#include "video/sources/avlink/link_records.h"

#include <algorithm>
#include <cstring>

namespace avlink {

namespace {

struct CommandRow {
    Command command;
    const char* name;
    int fixedPayload;  // -1: a text of any length up to the limit
};
// RowOf uses the enum value as the index, so the rows must stand in the order of Command. A row
// out of place would give a command another one's name and size.
constexpr CommandRow kCommands[] = {
    {Command::kSetTarget, "setTarget", -1},      {Command::kSetViewport, "setViewport", 8},
    {Command::kSetImageFormat, "setImageFormat", 4}, {Command::kSetAudioFormat, "setAudioFormat", 12},
    {Command::kSelect, "select", -1},            {Command::kUpdate, "Update", 0},
    {Command::kClose, "close", 0},               {Command::kPause, "pause", 0},
    {Command::kResume, "resume", 0},             {Command::kIsReady, "isReady", 0},
    {Command::kSetScrollPosition, "setScrollPosition", 8},
};

const CommandRow& RowOf(Command command) { return kCommands[static_cast<size_t>(command)]; }

bool SameLetters(std::string_view a, std::string_view b) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

std::string_view NameField(const uint8_t* header) {
    const char* name = reinterpret_cast<const char*>(header + 4);
    // A name of exactly 32 bytes has no zero after it, so the search for its end stops at the
    // field's edge.
    return std::string_view(name, strnlen(name, kCommandNameSize));
}

}  // namespace

const char* CommandName(Command command) { return RowOf(command).name; }

std::optional<Command> CommandFromName(std::string_view name) {
    for (const CommandRow& row : kCommands)
        if (SameLetters(name, row.name)) return row.command;
    return std::nullopt;
}

std::optional<size_t> FixedPayloadSize(Command command) {
    const int size = RowOf(command).fixedPayload;
    // Zero is a real size, not a missing one: it makes Update or pause valid with an empty payload
    // only.
    return size < 0 ? std::nullopt : std::optional<size_t>(static_cast<size_t>(size));
}

LinkNames LinkNamesFor(int32_t connectionId) {
    const std::string id = std::to_string(connectionId);
    return {"VORNQ_FileMappingObject_COMMAND" + id, "VORNQ_Event_COMMAND" + id, "VORNQ_Event_COMMAND_Response" + id,
            "VORNQ_FileMappingObject_VIDEO" + id,   "VORNQ_Event_VIDEO" + id,   "VORNQ_FileMappingObject_AUDIO" + id,
            "VORNQ_Event_AUDIO" + id};
}

void PutU32(uint8_t* at, uint32_t value) {
    // Shifting gives the same bytes on any host: 1028 (0x404) becomes 04 04 00 00.
    for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t GetU32(const uint8_t* at) {
    // Each byte is widened before the shift, since a top byte of 0x80 or more shifted by 24 would
    // not fit a signed int.
    return uint32_t{at[0]} | uint32_t{at[1]} << 8 | uint32_t{at[2]} << 16 | uint32_t{at[3]} << 24;
}

std::vector<uint8_t> IntPayload(std::initializer_list<int32_t> values) {
    std::vector<uint8_t> payload(values.size() * 4);
    size_t at = 0;
    for (int32_t value : values) PutU32(payload.data() + 4 * at++, static_cast<uint32_t>(value));
    return payload;
}

std::vector<uint8_t> EncodeCommandRecord(std::string_view name, std::span<const uint8_t> payload) {
    // An empty result can't be mistaken for a record, which has at least its 40 header bytes.
    if (payload.size() > kMaxCommandPayload) return {};
    // The zero fill pads a short name. For setViewport with 8 payload bytes, 48 goes to offset 0
    // and 8 to offset 36.
    std::vector<uint8_t> record(kCommandHeaderSize + payload.size(), 0);
    std::memcpy(record.data() + 4, name.data(), std::min(name.size(), kCommandNameSize));
    PutU32(record.data(), static_cast<uint32_t>(record.size()));
    PutU32(record.data() + 36, static_cast<uint32_t>(payload.size()));
    std::copy(payload.begin(), payload.end(), record.begin() + kCommandHeaderSize);
    return record;
}

RecordCheck ReadCommandRecord(std::span<const uint8_t> section, ReceivedCommand& out, std::string* why) {
    auto malformed = [&](std::string reason) {
        if (why) *why = std::move(reason);
        return RecordCheck::kMalformed;
    };
    if (section.size() < 4) return malformed("section of " + std::to_string(section.size()) + " bytes");
    const uint32_t total = GetU32(section.data());
    if (total == 0) return RecordCheck::kEmpty;
    if (section.size() < kCommandHeaderSize) return malformed("section of " + std::to_string(section.size()) + " bytes");
    // Has to come before the command checks: a reply carries 4 payload bytes, while the isReady
    // command must have none, so a reply would be called malformed.
    if (ReadIsReadyReply(section)) return RecordCheck::kReply;
    const uint32_t payload = GetU32(section.data() + 36);
    const std::string what = "total " + std::to_string(total) + ", payload " + std::to_string(payload);
    // The payload limit is tested before the sum, so adding the header size cannot wrap.
    if (payload > kMaxCommandPayload || total != kCommandHeaderSize + payload || total > section.size())
        return malformed("lengths that do not fit: " + what);
    const std::string_view name = NameField(section.data());
    const std::optional<Command> command = CommandFromName(name);
    if (!command) return malformed("unknown name \"" + std::string(name) + "\"");
    const std::optional<size_t> fixed = FixedPayloadSize(*command);
    if (fixed && *fixed != payload)
        return malformed(std::string(CommandName(*command)) + " with a payload of " + std::to_string(payload) + " bytes");
    if (*command == Command::kSetViewport) {
        // A size no picture record could carry is refused here, before anyone sizes by it.
        const int64_t width = GetI32(section.data() + kCommandHeaderSize);
        const int64_t height = GetI32(section.data() + kCommandHeaderSize + 4);
        // Dividing instead of multiplying avoids overflow, and a height below 1 is ruled out
        // before it divides. At height 1152 the limit is 2359296 / 1152 = 2048, so a width of 2049
        // is refused.
        if (width < 1 || height < 1 || width > static_cast<int64_t>(kVideoDataCapacity / 4) / height)
            return malformed("setViewport " + std::to_string(width) + " x " + std::to_string(height));
    }
    out.command = *command;
    out.record = section.first(total);
    out.payload = out.record.subspan(kCommandHeaderSize);
    return RecordCheck::kValid;
}

std::array<uint8_t, kIsReadyReplySize> EncodeIsReadyReply(bool ready) {
    std::array<uint8_t, kIsReadyReplySize> reply{};
    const std::vector<uint8_t> header = EncodeCommandRecord(CommandName(Command::kIsReady), IntPayload({ready ? 1 : 0}));
    std::copy(header.begin(), header.end(), reply.begin());
    return reply;
}

std::optional<bool> ReadIsReadyReply(std::span<const uint8_t> section) {
    // The size test comes first so that the later reads stay inside the section. Unlike in
    // CommandFromName, the name must match in letter case too.
    if (section.size() < kIsReadyReplySize || GetU32(section.data()) != kIsReadyReplySize ||
        GetU32(section.data() + 36) != 4 || NameField(section.data()) != CommandName(Command::kIsReady))
        return std::nullopt;
    return GetU32(section.data() + kCommandHeaderSize) != 0;
}

std::optional<std::span<const uint8_t>> DataRecordBytes(std::span<const uint8_t> section, uint32_t count) {
    // The first test keeps the subtraction from wrapping. A count of 0 gives an empty span, not an
    // empty optional.
    if (section.size() < kDataCountSize || count > section.size() - kDataCountSize) return std::nullopt;
    return section.subspan(kDataCountSize, count);
}

}  // namespace avlink
