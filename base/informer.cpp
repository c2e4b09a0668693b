/*
 * Delivers events through two independent callback slots that share one lock.
 */
#include "base/informer.h"

namespace capture {

int64_t IInformer::Call(const Slot& slot, uint32_t kind, void* payload) {
    Slot copy;
    {
        std::lock_guard<std::mutex> guard(lock_);
        // Function and context are copied together under the lock. The call then runs on the copy,
        // so a replaced context must stay valid until calls already under way have returned.
        copy = slot;
    }
    // Called outside the lock: a callback may install callbacks itself.
    return copy.callback ? copy.callback(kind, payload, copy.context) : 0;
}

int64_t IInformer::Notify(uint32_t kind, void* payload) { return Call(first_, kind, payload); }

int64_t IInformer::Notify2(uint32_t kind, void* payload) { return Call(second_, kind, payload); }

void IInformer::SetCallback(Callback callback, void* context) {
    std::lock_guard<std::mutex> guard(lock_);
    first_ = {callback, context};
}

void IInformer::SetCallback2(Callback callback, void* context) {
    std::lock_guard<std::mutex> guard(lock_);
    second_ = {callback, context};
}

}  // namespace capture
