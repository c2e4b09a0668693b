#pragma once
// The user interface's warning sound (a refused key, a full field). Any thread.
#include <cstdint>

namespace platform::ui {

// Sounds the display's bell on the GUI thread when it runs; counted in every case.
void Beep();
// Beeps since the process started (tests check that a refusal was signalled).
uint32_t BeepCount();

}  // namespace platform::ui
