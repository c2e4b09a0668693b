/*
 * Runs callbacks from QTimers that callers name by number. Set and Kill do their work on the GUI
 * thread, so the map needs no lock, while the id counter is atomic because it advances on the
 * calling thread. GetUiTimers prefers an installed replacement to the Qt timers.
 */
#include "platform/ui/ui_timers.h"

#include <QTimer>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>

#include "platform/ui/gui_thread.h"

namespace platform::ui {

namespace {

// Every QTimer lives on the GUI thread; the map is touched only there.
class QtUiTimers final : public IUiTimers {
public:
    uintptr_t Set(uint32_t intervalMs, std::function<void()> callback) override {
        // Counting starts at 1, which keeps 0 free as the failure result.
        const uintptr_t id = nextId_.fetch_add(1);
        // The timer's connection holds a share of the callback, so it lives as long as the
        // connection does.
        auto shared = std::make_shared<std::function<void()>>(std::move(callback));
        bool made = false;
        const bool ran = RunOnGuiThread([this, id, intervalMs, shared, &made] {
            auto* timer = new QTimer();
            // setInterval takes an int: 0xFFFFFFFF is cut to 0x7FFFFFFF instead of turning
            // negative.
            timer->setInterval(static_cast<int>(std::min<uint32_t>(intervalMs, 0x7FFFFFFF)));
            QObject::connect(timer, &QTimer::timeout, [shared] { (*shared)(); });
            timer->start();
            timers_[id] = timer;
            made = true;
        });
        return ran && made ? id : 0;
    }

    bool Kill(uintptr_t id) override {
        bool found = false;
        RunOnGuiThread([this, id, &found] {
            const auto it = timers_.find(id);
            if (it == timers_.end()) return;
            it->second->stop();
            // Later, since the callback being run may be the one that kills it.
            it->second->deleteLater();
            // Erased at once, so a second Kill of the same id returns false even while the
            // deletion is still pending.
            timers_.erase(it);
            found = true;
        });
        return found;
    }

private:
    std::atomic<uintptr_t> nextId_{1};
    std::map<uintptr_t, QTimer*> timers_;
};

std::atomic<IUiTimers*> g_installed{nullptr};

}  // namespace

IUiTimers& GetUiTimers() {
    static QtUiTimers qtTimers;
    IUiTimers* installed = g_installed.load();
    return installed ? *installed : qtTimers;
}

void SetUiTimers(IUiTimers* timers) { g_installed = timers; }

}  // namespace platform::ui
