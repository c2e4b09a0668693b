#include "platform/sys/debug_output.h"

#include <cstdio>
#include <memory>

#include "platform/sys/process_wide.h"

namespace platform::sys {

namespace {

std::shared_ptr<DebugOutputReceiver> MakeStandardError() {
    return std::make_shared<DebugOutputReceiver>([](const std::string& text) {
        std::fwrite(text.data(), 1, text.size(), stderr);
        std::fflush(stderr);
    });
}

// Reader threads of any subsystem write here until the process ends; tests swap the receiver.
constinit Replaceable<DebugOutputReceiver> g_receiver{&MakeStandardError};

}  // namespace

void DebugOutput(const std::string& text) { (*g_receiver.Get())(text); }

void SetDebugOutputReceiver(DebugOutputReceiver receiver) {
    g_receiver.Set(receiver ? std::make_shared<DebugOutputReceiver>(std::move(receiver)) : nullptr);
}

}  // namespace platform::sys
