#include "platform/sys/file_size_signal.h"

#include <signal.h>

namespace platform::sys {

void IgnoreFileSizeSignal() {
    struct sigaction action {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    sigaction(SIGXFSZ, &action, nullptr);
}

}  // namespace platform::sys
