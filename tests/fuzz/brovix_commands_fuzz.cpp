// The command records brovix's command thread reads from the COMMAND section that kestrava
// writes, and the meanings brovix gives them: the input is the section's bytes. A record that
// passes the check must be one brovix can act on (a viewport a picture record can carry, a
// scroll payload of two integers handed over second first).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "brovix/command_handler.h"
#include "video/sources/avlink/link_records.h"

namespace {

using namespace avlink;

class CheckingScrollReceiver : public brovix::ScrollReceiver {
public:
    void OnScrollCommand(int32_t second, int32_t first) override {
        if (second != expectedSecond || first != expectedFirst) __builtin_trap();
        ++calls;
    }
    int32_t expectedSecond = 0, expectedFirst = 0;
    int calls = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The command thread checks a private copy of exactly the section's size.
    std::vector<uint8_t> section(kCommandSectionSize, 0);
    std::copy_n(data, std::min(size, section.size()), section.begin());
    ReceivedCommand command;
    if (ReadCommandRecord(section, command) != RecordCheck::kValid) return 0;
    const uint8_t* payload = command.payload.data();
    if (command.command == Command::kSetViewport) {
        const int64_t width = GetI32(payload), height = GetI32(payload + 4);
        if (width < 1 || height < 1 || width > static_cast<int64_t>(kVideoDataCapacity / 4) / height) __builtin_trap();
        if (width * height * 4 > static_cast<int64_t>(kVideoDataCapacity)) __builtin_trap();
    }
    // "Update" only pauses the command thread; the rest is the endpoint's value keeping.
    if (command.command == Command::kUpdate) return 0;
    static brovix::CommandHandler handler;
    CheckingScrollReceiver receiver;
    const bool scroll = command.command == Command::kSetScrollPosition;
    if (scroll) receiver.expectedFirst = GetI32(payload), receiver.expectedSecond = GetI32(payload + 4);
    handler.SetScrollReceiver(&receiver);
    handler.OnCommand(command);
    handler.SetScrollReceiver(nullptr);
    if (receiver.calls != (scroll ? 1 : 0)) __builtin_trap();
    return 0;
}
