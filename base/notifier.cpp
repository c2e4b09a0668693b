/*
 * Holds the process-wide notifier pointer in an atomic; the caller keeps ownership of the
 * notifier.
 */
#include "base/notifier.h"

#include <atomic>

namespace vcapture {
namespace {

std::atomic<INotifier*> g_notifier{nullptr};

}  // namespace

INotifier* getNotifier() { return g_notifier.load(); }

void SetNotifier(INotifier* notifier) { g_notifier.store(notifier); }

}  // namespace vcapture
