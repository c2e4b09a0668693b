#pragma once
// Timers without a window: the callback runs on the GUI thread every interval until the timer is
// killed. The application's autosave uses one; tests install a stand-in that fires when told.
//
//   const uintptr_t id = platform::ui::GetUiTimers().Set(4000, [] { ... });
//   platform::ui::GetUiTimers().Kill(id);
#include <cstdint>
#include <functional>

namespace platform::ui {

class IUiTimers {
public:
    virtual ~IUiTimers() = default;
    // A new timer (its id is never 0); 0 when none can be made (the GUI thread does not run).
    virtual uintptr_t Set(uint32_t intervalMs, std::function<void()> callback) = 0;
    // Stops the timer; a callback already running finishes. False for an unknown id.
    virtual bool Kill(uintptr_t id) = 0;
};

// The process's timers: Qt timers on the GUI thread unless a replacement was installed.
IUiTimers& GetUiTimers();
// Installs a replacement (null restores the Qt timers); the caller keeps it alive while installed.
void SetUiTimers(IUiTimers* timers);

}  // namespace platform::ui
