#include "platform/audio/audio_thread_priority.h"

#include <sys/resource.h>
#include <unistd.h>

namespace platform::audio {

namespace {
// Well ahead of ordinary threads, short of what the sound server itself asks for.
constexpr int kAudioNice = -11;
}  // namespace

bool RaiseAudioThreadPriority() {
    // On Linux a nice value belongs to a single thread when given its thread id.
    return setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kAudioNice) == 0;
}

}  // namespace platform::audio
