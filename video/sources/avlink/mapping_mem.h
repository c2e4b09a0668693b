#pragma once
// One channel of the link: a named section with its named event, and the reply event that only
// the COMMAND channel uses. Built with its names and size; nothing exists until create or open.
// The creating side makes fresh objects (whatever an earlier run left under the names is
// removed first); the opening side retries until the other process has made them. A file under
// one of the names that is a link, not ours or open to others is refused with a log line.
// Destroying the channel sets both events (so nobody waits on them for ever) and unmaps; the
// creator's names are removed with it.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/sys/event.h"
#include "platform/sys/named_event.h"
#include "platform/sys/shared_section.h"

namespace avlink {

class MappingMem {
public:
    MappingMem(std::string sectionName, std::string eventName, std::string replyEventName, size_t size,
               int32_t connectionId);
    ~MappingMem();
    MappingMem(const MappingMem&) = delete;
    MappingMem& operator=(const MappingMem&) = delete;

    // Creates the zero-filled section and its event. Logs and throws std::runtime_error("Error
    // create file mapping") when either cannot be made; that text is what the user is shown.
    bool create();
    // Up to 100 attempts, 100 ms apart, to open the section and its event; true once both are
    // mapped (at once when they already are). Ends early, false, when `stop` is set or, checked
    // before each attempt, `abandon` says there is no point (the other process has ended).
    bool open(platform::sys::Event& stop, const std::function<bool()>& abandon = {});
    // The reply event: made by the client, opened (with the same retries) by the server.
    bool createReplyEvent();
    bool openReplyEvent(platform::sys::Event& stop);
    // Removes what an earlier run left under the section's and the event's names.
    void removeLeftovers();

    bool isMapped() const { return section_.IsMapped() && event_.IsOpen(); }
    uint8_t* view() const { return section_.Data(); }
    size_t size() const { return size_; }
    // The 32-bit word at offset 0 (total length or byte count), for atomic access.
    uint32_t* firstWord() const { return reinterpret_cast<uint32_t*>(section_.Data()); }
    platform::sys::NamedEvent& event() { return event_; }
    platform::sys::NamedEvent& replyEvent() { return replyEvent_; }
    const std::string& sectionName() const { return sectionName_; }

private:
    // Calls `attempt` up to 100 times, 100 ms apart, until it succeeds or stop is set; logs the
    // first refusal `refusal` reports.
    template <typename Attempt, typename Refusal>
    bool Retry(platform::sys::Event& stop, const std::string& name, Attempt attempt, Refusal refusal,
               const std::function<bool()>& abandon = {});

    platform::sys::NamedEvent event_;
    platform::sys::NamedEvent replyEvent_;
    platform::sys::SharedSection section_;
    const std::string sectionName_, eventName_, replyEventName_;
    const size_t size_;
    const int32_t connectionId_;
};

}  // namespace avlink
