// The records of the shared-memory link as one end reads them from a section the other process
// wrote: command records and the isReady reply in COMMAND, data records in VIDEO and AUDIO. The
// input is the section's bytes; it also drives the writing end (a name and a payload to encode),
// whose record must read back as what was sent.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

#include "video/sources/avlink/link_records.h"

namespace {

using namespace avlink;

void ReadAsCommandSection(std::span<const uint8_t> input) {
    // The server checks a private copy of exactly the section's size.
    std::vector<uint8_t> section(kCommandSectionSize, 0);
    std::copy_n(input.begin(), std::min(input.size(), section.size()), section.begin());
    for (std::span<const uint8_t> bytes : {std::span<const uint8_t>(section), input}) {
        ReceivedCommand command;
        if (ReadCommandRecord(bytes, command) != RecordCheck::kValid) continue;
        const bool inside = command.record.data() == bytes.data() && command.record.size() <= bytes.size() &&
                            command.payload.data() + command.payload.size() == command.record.data() + command.record.size();
        if (!inside || command.payload.size() > kMaxCommandPayload) __builtin_trap();
        if (const auto fixed = FixedPayloadSize(command.command); fixed && *fixed != command.payload.size()) __builtin_trap();
    }
    ReadIsReadyReply(section);
    ReadIsReadyReply(input);
}

void ReadAsDataSection(std::span<const uint8_t> input) {
    if (input.size() < kDataCountSize) return;
    const uint32_t count = GetU32(input.data());
    if (const auto bytes = DataRecordBytes(input, count))
        if (bytes->data() + bytes->size() > input.data() + input.size() || bytes->size() != count) __builtin_trap();
}

// First byte: the name's length; then the name, then the payload.
void EncodeAndReadBack(std::span<const uint8_t> input) {
    if (input.empty()) return;
    const size_t nameSize = std::min<size_t>(input[0] % 40, input.size() - 1);
    const std::string_view name(reinterpret_cast<const char*>(input.data() + 1), nameSize);
    const std::span<const uint8_t> payload = input.subspan(1 + nameSize);
    const std::vector<uint8_t> record = EncodeCommandRecord(name, payload);
    if (record.empty() != (payload.size() > kMaxCommandPayload)) __builtin_trap();
    if (record.empty()) return;
    std::vector<uint8_t> section(record);
    section.resize(kCommandSectionSize, 0);
    ReceivedCommand command;
    if (ReadCommandRecord(section, command) != RecordCheck::kValid) return;
    if (command.payload.size() != payload.size() || !std::equal(payload.begin(), payload.end(), command.payload.begin()))
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> input(data, size);
    ReadAsCommandSection(input);
    ReadAsDataSection(input);
    EncodeAndReadBack(input);
    return 0;
}
