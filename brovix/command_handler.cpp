#include "brovix/command_handler.h"

#include <chrono>
#include <thread>

namespace brovix {

void CommandHandler::OnCommand(const avlink::ReceivedCommand& command) {
    switch (command.command) {
    case avlink::Command::kUpdate:
        // kestrava sends its values first and "Update" last; the pause lets the worker copy them
        // before a following command can overwrite the record.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        break;
    case avlink::Command::kSetScrollPosition:
        if (ScrollReceiver* receiver = scroll_.load()) {
            const uint8_t* p = command.payload.data();
            receiver->OnScrollCommand(avlink::GetI32(p + 4), avlink::GetI32(p));
        }
        break;
    default: break;  // the endpoint keeps the value; nothing more to do
    }
}

}  // namespace brovix
