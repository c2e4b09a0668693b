#pragma once
// Cuts the byte stream of a DevTools pipe into its messages: Chromium ends every JSON message
// with one NUL byte. The buffer is bounded: a message that grows past the bound spends the
// framer, since nothing after it can be trusted to start a message.
//
//   PipeFramer framer(kMaxDevToolsMessage);
//   if (!framer.Feed(bytes, count, [&](std::string&& message) { Handle(message); })) Fail();
#include <cstddef>
#include <functional>
#include <string>

namespace platform::web {

// Larger than any answer or picture a view of the link's largest size can bring.
inline constexpr size_t kMaxDevToolsMessage = 32u << 20;

class PipeFramer {
public:
    explicit PipeFramer(size_t maxMessage = kMaxDevToolsMessage) : max_(maxMessage) {}

    // Hands every message completed by these bytes to `message`, in order; empty messages (two
    // NULs in a row) are skipped. False once a message exceeds the bound; further bytes are
    // then refused.
    bool Feed(const char* data, size_t size, const std::function<void(std::string&&)>& message);
    bool Spent() const { return spent_; }

private:
    size_t max_;
    std::string pending_;
    bool spent_ = false;
};

}  // namespace platform::web
