#pragma once
// Asks the system to run the calling thread ahead of ordinary work, as sound capture wants.

namespace platform::audio {

// Best effort: false when the system refuses (an unprivileged user may not raise priority);
// the thread then simply runs at its usual priority.
bool RaiseAudioThreadPriority();

}  // namespace platform::audio
