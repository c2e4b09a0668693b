#pragma once
// An auto-reset event known by name to our other processes, in place of a named kernel event:
// a futex word in its own 4-byte SharedSection. Set stores 1 and wakes one waiter; a wait takes
// the 1 back to 0, or sleeps on the word. Setting it twice before anyone waits wakes one waiter
// once. Creation, opening, the file checks and the removal of the name are SharedSection's.
#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/sys/shared_section.h"

namespace platform::sys {

class NamedEvent {
public:
    // Created not set; false as SharedSection::Create.
    bool Create(const std::string& name) { return section_.Create(name, sizeof(uint32_t)); }
    // False when missing or refused, as SharedSection::Open.
    bool Open(const std::string& name) { return section_.Open(name, sizeof(uint32_t)); }
    void Close() { section_.Close(); }
    static void Remove(const std::string& name) { SharedSection::Remove(name); }
    bool IsOpen() const { return section_.IsMapped(); }

    // Does nothing on an event that is not open.
    void Set();
    // True when the event was set (and is now reset) within the time-out; false on time-out or
    // on an event that is not open.
    bool Wait(uint32_t timeoutMs);

    const std::filesystem::path& Path() const { return section_.Path(); }
    const std::string& Refusal() const { return section_.Refusal(); }

private:
    uint32_t* Word() const { return reinterpret_cast<uint32_t*>(section_.Data()); }
    SharedSection section_;
};

}  // namespace platform::sys
