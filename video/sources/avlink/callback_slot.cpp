#include "video/sources/avlink/callback_slot.h"

#include <atomic>
#include <span>

#include "base/logfile.h"
#include "video/sources/avlink/link_records.h"
#include "video/sources/avlink/mapping_mem.h"

namespace avlink {

void CallbackSlot::Set(vcapture::AVDataCallback callback, void* user) {
    std::lock_guard<std::mutex> guard(lock_);
    callback_ = std::move(callback);
    user_ = user;
}

void CallbackSlot::Deliver(const MappingMem& channel, int32_t connectionId) {
    std::lock_guard<std::mutex> guard(lock_);
    if (!callback_ || !channel.view()) return;
    // The producer may already be writing the next record: the count is read once, the bytes
    // are handed over in place.
    const uint32_t count = std::atomic_ref<uint32_t>(*channel.firstWord()).load(std::memory_order_acquire);
    const auto bytes = DataRecordBytes(std::span<const uint8_t>(channel.view(), channel.size()), count);
    if (!bytes) {
        if (!loggedOversized_)
            g_logfile.PrintA("Link %d: %s record of %u bytes is larger than its section; not delivered", connectionId,
                             streamName_, count);
        loggedOversized_ = true;
        return;
    }
    callback_(bytes->data(), static_cast<int32_t>(count), user_);
}

}  // namespace avlink
