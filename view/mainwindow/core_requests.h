#pragma once
// Requests of the main window's parts to the core that must not end the part's handler: 0, and
// the record as the caller initialised it, when there is no view or no handler yet, or when
// the core's handler throws (the failure is logged once with the code). UI thread.
#include <cstdint>

namespace ui {

int64_t CoreCommand(uint32_t code, void* record = nullptr);
int64_t CoreAction(uint32_t code, void* record = nullptr);

}  // namespace ui
