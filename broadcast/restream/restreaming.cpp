#include "broadcast/restream/restreaming.h"

#include "platform/sys/clock.h"

namespace bcast {

std::shared_ptr<wss::client> restreaming::Client() {
    std::lock_guard<std::mutex> guard(lock);
    return client;
}

restreaming& Restreaming() {
    // Engine threads may still ask for it while static objects are destroyed: made once, never
    // destroyed (its client then closes with the process).
    static restreaming* record = [] {
        auto* made = new restreaming;
        made->clock = &platform::sys::SystemClock::Instance();
        return made;
    }();
    return *record;
}

}  // namespace bcast
