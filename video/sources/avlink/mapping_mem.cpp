/*
 * Gives one channel its shared memory and events, either by making them or by waiting for the
 * other process to do so. The making calls try once, while the opening calls go through Retry,
 * which polls until success, a stop or the last attempt. A channel counts as mapped when it holds
 * both the section and its event.
 */
#include "video/sources/avlink/mapping_mem.h"

#include <stdexcept>

#include "base/logfile.h"

namespace avlink {

namespace {

constexpr int kOpenAttempts = 100;
constexpr uint32_t kOpenPauseMs = 100;
constexpr char kCreateFailure[] = "Error create file mapping";

}  // namespace

MappingMem::MappingMem(std::string sectionName, std::string eventName, std::string replyEventName, size_t size,
                       int32_t connectionId)
    : sectionName_(std::move(sectionName)),
      eventName_(std::move(eventName)),
      replyEventName_(std::move(replyEventName)),
      size_(size),
      connectionId_(connectionId) {}

MappingMem::~MappingMem() {
    // The events are set before they are closed and before the memory goes, while a waiter can
    // still be woken through them.
    event_.Set();
    event_.Close();
    replyEvent_.Set();
    replyEvent_.Close();
    section_.Close();
}

bool MappingMem::create() {
    if (!section_.Create(sectionName_, size_)) {
        g_logfile.PrintA("Link %d: cannot create %s: %s", connectionId_, sectionName_.c_str(), section_.Refusal().c_str());
        throw std::runtime_error(kCreateFailure);
    }
    if (!event_.Create(eventName_)) {
        g_logfile.PrintA("Link %d: cannot create %s: %s", connectionId_, eventName_.c_str(), event_.Refusal().c_str());
        // Without this a failed create would leave the section mapped with no event beside it.
        section_.Close();
        throw std::runtime_error(kCreateFailure);
    }
    return true;
}

bool MappingMem::createReplyEvent() {
    if (replyEvent_.Create(replyEventName_)) return true;
    g_logfile.PrintA("Link %d: cannot create %s: %s", connectionId_, replyEventName_.c_str(), replyEvent_.Refusal().c_str());
    return false;
}

void MappingMem::removeLeftovers() {
    platform::sys::SharedSection::Remove(sectionName_);
    platform::sys::NamedEvent::Remove(eventName_);
}

template <typename Attempt, typename Refusal>
bool MappingMem::Retry(platform::sys::Event& stop, const std::string& name, Attempt attempt, Refusal refusal,
                       const std::function<bool()>& abandon) {
    bool logged = false;
    for (int i = 0; i < kOpenAttempts; ++i) {
        if (attempt()) return true;
        // Asked after a failed attempt, so objects that already exist are opened even if the peer
        // has ended.
        if (abandon && abandon()) return false;
        if (!logged && !refusal().empty()) {
            g_logfile.PrintA("Link %d: refused %s: %s", connectionId_, name.c_str(), refusal().c_str());
            logged = true;
        }
        // The wait on stop is also the pause, so a stop cuts it short. None follows the last
        // attempt: 99 pauses of 100 ms make about 9.9 s.
        if (i + 1 < kOpenAttempts && stop.Wait(kOpenPauseMs)) return false;
    }
    return false;
}

bool MappingMem::open(platform::sys::Event& stop, const std::function<bool()>& abandon) {
    if (isMapped()) return true;
    // The section first, then its event: the other side creates them in that order.
    return Retry(
        stop, sectionName_,
        [&] {
            // A section mapped by an earlier attempt is kept, and just the event is tried again.
            if (!section_.IsMapped() && !section_.Open(sectionName_, size_)) return false;
            return event_.IsOpen() || event_.Open(eventName_);
        },
        [&]() -> const std::string& { return section_.Refusal().empty() ? event_.Refusal() : section_.Refusal(); },
        abandon);
}

bool MappingMem::openReplyEvent(platform::sys::Event& stop) {
    if (replyEvent_.IsOpen()) return true;
    return Retry(
        stop, replyEventName_, [&] { return replyEvent_.Open(replyEventName_); },
        [&]() -> const std::string& { return replyEvent_.Refusal(); });
}

}  // namespace avlink
