/*
 * Holds the running core behind a lock and passes calls on to it. Most calls copy the shared
 * pointer under the lock and then work without it, so a long one does not block the others and the
 * core lives until its last user lets go. Start is different: it keeps the lock until Chromium has
 * answered or failed, and other calls wait for that.
 */
#include "platform/web/framework.h"

#include "platform/web/framework_core.h"

namespace platform::web {

Framework::Framework() = default;

Framework::~Framework() { Shutdown(); }

std::shared_ptr<FrameworkCore> Framework::Core() const {
    std::lock_guard<std::mutex> guard(lock_);
    return core_;
}

bool Framework::Start(FrameworkSettings settings) {
    std::lock_guard<std::mutex> guard(lock_);
    if (core_) {
        startError_ = "the framework is already started";
        return false;
    }
    auto core = std::make_shared<FrameworkCore>(std::move(settings));
    std::string why;
    if (!core->Start(why)) {
        // The core may have failed with Chromium or a thread already running, so what did start is
        // taken down here.
        core->Shutdown();
        startError_ = why;
        return false;
    }
    startError_.clear();
    core_ = std::move(core);
    return true;
}

void Framework::Shutdown() {
    std::shared_ptr<FrameworkCore> core = Core();
    if (!core || core->ui.OnThread()) return;
    core->Shutdown();
    std::lock_guard<std::mutex> guard(lock_);
    // The lock was free during the shutdown, so core_ is cleared only if it is still the core that
    // was shut down.
    if (core_ == core) core_.reset();
}

bool Framework::PostTask(std::function<void()> task) {
    const std::shared_ptr<FrameworkCore> core = Core();
    return core && core->ui.Post(std::move(task));
}

bool Framework::OnUiThread() const {
    const std::shared_ptr<FrameworkCore> core = Core();
    return core && core->ui.OnThread();
}

std::shared_ptr<Browser> Framework::CreateBrowserSync(const WindowInfo& window, std::shared_ptr<Client> client,
                                                      const std::string& url, const BrowserSettings& settings) {
    const std::shared_ptr<FrameworkCore> core = Core();
    return core ? core->CreateBrowser(window, std::move(client), url, settings) : nullptr;
}

std::string Framework::Error() const {
    const std::shared_ptr<FrameworkCore> core = Core();
    if (core) return core->Error();
    std::lock_guard<std::mutex> guard(lock_);
    return startError_;
}

}  // namespace platform::web
