/*
 * Counts each request in an atomic before posting the bell, so the count needs no GUI thread.
 */
#include "platform/ui/beep.h"

#include <QApplication>
#include <atomic>

#include "platform/ui/gui_thread.h"

namespace platform::ui {

namespace {
std::atomic<uint32_t> g_beeps{0};
}

void Beep() {
    ++g_beeps;
    PostToGuiThread([] { QApplication::beep(); });
}

uint32_t BeepCount() { return g_beeps.load(); }

}  // namespace platform::ui
