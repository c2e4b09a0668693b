/*
 * Connects the analytics sender and the updater to the application's service callbacks.
 * InstallNetServices looks at the configured addresses and sets up only the services that have
 * theirs. The callbacks own the objects they use through shared pointers, so these live on after
 * the installing functions return.
 */
#include "app/services/net_services.h"

#include <memory>

#include "app/app.h"
#include "app/services/analytics.h"
#include "app/services/updater.h"
#include "base/protocol/private_messages.h"
#include "base/registry.h"
#include "base/system_helpers.h"
#include "platform/sys/folders.h"

namespace kestrava {

namespace {

// Whole-request bound of a usage event and of the version text; the installer gets longer.
constexpr int kShortRequestMs = 30000;
constexpr int kInstallerDownloadMs = 30 * 60 * 1000;

// The three callbacks share one slot, a shared pointer to a unique pointer: emptying it through
// stopAnalytics makes the other two do nothing. The slot has no lock of its own, so stopAnalytics
// must not overlap with the others.
void InstallAnalytics(AppServices& services, const NetServicesSetup& setup) {
    platform::net::HttpOptions http = setup.http;
    http.totalTimeoutMs = kShortRequestMs;
    // The sender lives until the shut-down stops it; an event after that is dropped.
    auto sender = std::make_shared<std::unique_ptr<CAnalytics>>(std::make_unique<CAnalytics>(
        setup.addresses.analyticsCollector,
        AnalyticsEvent{.trackingId = setup.addresses.analyticsTrackingId,
                       .clientId = GetClientId(),
                       .appName = "Kestrava",
                       .appVersion = FileVersionText(setup.runningVersion)},
        http));
    services.sendAnalytics = [sender](const std::string& category, const std::string& action, const std::string& label) {
        if (*sender) (*sender)->SendEvent(category, action, label);
    };
    services.sendQueuedAnalytics = [sender] {
        CApp* app = CApp::Instance();
        if (app && *sender) SendQueuedAnalytics(*app, **sender);
    };
    // Destroys the sender here and now, which includes its wait for requests still running.
    services.stopAnalytics = [sender] { sender->reset(); };
}

// The notify callback keeps a reference to the view, so the view has to outlive the updater and
// its notifications.
void InstallUpdateCheck(AppServices& services, IAppView& view, const NetServicesSetup& setup) {
    platform::net::HttpOptions http = setup.http;
    http.totalTimeoutMs = kInstallerDownloadMs;
    auto updater = std::make_shared<CUpdater>(UpdaterSetup{
        .base = setup.addresses.updateBase,
        .runningVersion = setup.runningVersion,
        .downloads = setup.downloads,
        .suffix = InstallerSuffix(),
        .http = http,
        .notify = [&view](const UpdateInfo& update) {
            auto info = std::make_unique<UpdateInfo>(update);
            // Taken before the post: within one call, the move into the payload could be evaluated
            // first and leave a null pointer here. The payload carries the ownership, wParam only
            // the address.
            const auto wParam = reinterpret_cast<uintptr_t>(info.get());
            return view.PostToMainWindow(ui::WM_UPDATE_DOWNLOADED, wParam, 0, platform::ui::Payload(std::move(info)));
        }});
    // This callback holds the shared pointer that keeps the updater alive between the check and
    // later calls.
    services.checkForUpdate = [updater] {
        if (updater->CheckForUpdate()) updater->StartUpdateDownload();
    };
}

}  // namespace

NetServicesSetup ProgramNetServicesSetup() {
    return {.addresses = GetAddressSettings(),
            .http = {},
            .runningVersion = GetFileVersion(nullptr),
            .downloads = platform::sys::DownloadsFolder()};
}

void InstallNetServices(AppServices& services, IAppView& view, const NetServicesSetup& setup) {
    // Both the collector and the tracking id are needed; with either empty, the analytics
    // callbacks are left as they were.
    if (!setup.addresses.analyticsCollector.empty() && !setup.addresses.analyticsTrackingId.empty())
        InstallAnalytics(services, setup);
    if (!setup.addresses.updateBase.empty()) InstallUpdateCheck(services, view, setup);
}

}  // namespace kestrava
