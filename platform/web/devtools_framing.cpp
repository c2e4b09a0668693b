/*
 * Collects bytes across calls until a NUL arrives, then gives the finished text away by move, so
 * one message may span several reads.
 */
#include "platform/web/devtools_framing.h"

#include <cstring>

namespace platform::web {

bool PipeFramer::Feed(const char* data, size_t size, const std::function<void(std::string&&)>& message) {
    if (spent_) return false;
    while (size > 0) {
        const char* end = static_cast<const char*>(std::memchr(data, '\0', size));
        const size_t piece = end ? static_cast<size_t>(end - data) : size;
        // Checked before appending, so pending_ never holds more than max_ bytes; a message of
        // exactly max_ bytes still passes.
        if (pending_.size() + piece > max_) {
            spent_ = true;
            pending_.clear();
            pending_.shrink_to_fit();
            return false;
        }
        pending_.append(data, piece);
        if (!end) return true;
        data += piece + 1;
        size -= piece + 1;
        if (!pending_.empty()) {
            std::string done;
            done.swap(pending_);
            message(std::move(done));
        }
    }
    return true;
}

}  // namespace platform::web
