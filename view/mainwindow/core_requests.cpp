/*
 * Hands a code and its record to the global view through one shared guard, so that a missing view
 * or a thrown exception becomes a result of 0.
 */
#include "view/mainwindow/core_requests.h"

#include <exception>

#include "base/logfile.h"
#include "view/view.h"

namespace ui {

namespace {

template <class Call>
int64_t Guarded(const char* kind, uint32_t code, Call call) {
    // The callables dereference g_view without a test of their own, so this has to come first.
    if (!g_view) return 0;
    try {
        return call();
    } catch (const std::exception& e) {
        g_logfile.PrintW("%s %u failed: %s", kind, code, e.what());
    } catch (...) {
        g_logfile.PrintW("%s %u failed", kind, code);
    }
    return 0;
}

}  // namespace

int64_t CoreCommand(uint32_t code, void* record) {
    return Guarded("Command", code, [&] { return g_view->DoCommand(code, record); });
}

int64_t CoreAction(uint32_t code, void* record) {
    return Guarded("Action", code, [&] { return g_view->DoAction(code, record); });
}

}  // namespace ui
