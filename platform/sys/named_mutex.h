#pragma once
// A mutex known by name to every process of the user, in place of a named kernel mutex: an flock
// on the lock file "<name>.lock" in the runtime folder. Opening creates the file (0600, owner
// checked, never through a link) without taking the lock; the lock dies with its holder.
#include <cstdint>
#include <string>

namespace platform::sys {

class NamedMutex {
public:
    NamedMutex() = default;
    ~NamedMutex() { Close(); }
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;

    // Creates or opens the mutex of that name, not owned. False for an empty name, a name with
    // "/" or a NUL, a missing runtime folder, or a file that is a link or not the user's.
    bool Open(const std::string& name);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }

    // Exclusive ownership; Lock waits, TryLock does not.
    bool Lock();
    bool TryLock();
    void Unlock();

    // True when some process (this one included) owns the mutex of that name; never creates it.
    static bool IsHeld(const std::string& name);

private:
    int fd_ = -1;
};

}  // namespace platform::sys
