// Where the tip-notification overlay draws and which picture it shows (commands 35 to 37), and
// the layout of its items inside its area. UI thread; the chat client's tip path also lays the
// items out. The layout works on a copy of the items and hands each back through the overlay's
// own update.
#include <cmath>
#include <filesystem>
#include <vector>

#include "app/app.h"
#include "base/notifier.h"

namespace kestrava {

namespace {

// The result points into the caller's vector, so it is valid while that vector lives unchanged.
const vcapture::NotificationTemplate* FirstPicture(const std::vector<vcapture::NotificationTemplate>& items) {
    for (const auto& item : items)
        if (item.kind == 1) return &item;
    return nullptr;
}

}  // namespace

void CApp::GetNotifierLayout(NotifierLayoutQuery& query) {
    vcapture::INotifier* notifier = vcapture::getNotifier();
    if (!notifier) return;
    vcapture::NotifierLayout layout;
    notifier->getLayout(layout);
    query.x = layout.x;
    query.y = layout.y;
    query.width = layout.width;
    query.height = layout.height;
    std::vector<vcapture::NotificationTemplate> items;
    notifier->getItems(items);
    // Without a picture item the query's picture size keeps the caller's values.
    if (const vcapture::NotificationTemplate* picture = FirstPicture(items)) {
        query.pictureWidth = picture->pictureWidth;
        query.pictureHeight = picture->pictureHeight;
    }
}

void CApp::SetNotifierLayout(const NotifierLayoutQuery& query) {
    vcapture::INotifier* notifier = vcapture::getNotifier();
    if (!notifier) return;
    vcapture::NotifierLayout layout;
    // The current layout is read first, so whatever the query does not carry goes back unchanged.
    notifier->getLayout(layout);
    // Must be compared before the new size overwrites the old one. A mere move needs no new
    // layout, because item positions are relative to the area.
    const bool resized = layout.width != query.width || layout.height != query.height;
    layout.x = query.x;
    layout.y = query.y;
    layout.width = query.width;
    layout.height = query.height;
    notifier->setLayout(layout);
    if (resized) LayoutNotifier();
}

void CApp::LayoutNotifier() {
    vcapture::INotifier* notifier = vcapture::getNotifier();
    if (!notifier) return;
    vcapture::NotifierLayout area;
    notifier->getLayout(area);
    std::vector<vcapture::NotificationTemplate> items;
    notifier->getItems(items);
    // Each text gets a strip 7% of the area's width high, cut to whole pixels: a width of 640
    // gives 44.8, so 44.
    const int32_t band = int32_t(std::trunc(double(area.width) * 0.07));
    bool firstText = true;
    for (vcapture::NotificationTemplate& item : items) {
        if (item.kind == 1) {
            // A picture whose size is unknown (unreadable) has nothing to scale.
            if (item.pictureWidth <= 0 || item.pictureHeight <= 0) continue;
            // The smaller ratio lets the whole picture fit, and small pictures are enlarged. In a
            // 640 x 360 area a 200 x 100 picture has ratios 3.2 and 3.6; 3.2 makes it 640 x 320,
            // centred at (0, 20).
            const double scale = std::min(double(area.width) / item.pictureWidth, double(area.height) / item.pictureHeight);
            item.width = int32_t(std::trunc(item.pictureWidth * scale));
            item.height = int32_t(std::trunc(item.pictureHeight * scale));
            item.x = (area.width - item.width) / 2;
            item.y = (area.height - item.height) / 2;
        } else if (item.kind == 0) {
            item.width = area.width;
            item.height = band;
            item.x = 0;
            // The first text goes to the top edge and every later one to the bottom, all at the
            // same place: with height 360 and band 44 that is y = 316.
            item.y = firstText ? 0 : area.height - band;
            firstText = false;
        } else {
            continue;
        }
        notifier->updateItem(item);
    }
}

void CApp::UpdateNotifierItems(const NotifierImageRequest& request) {
    std::error_code error;
    // With the error code passed, a failed check does not throw and counts as a missing file.
    if (request.path.empty() || !std::filesystem::exists(request.path, error)) return;
    if (vcapture::INotifier* notifier = vcapture::getNotifier()) {
        std::vector<vcapture::NotificationTemplate> items;
        notifier->getItems(items);
        for (vcapture::NotificationTemplate& item : items) {
            if (item.kind != 1) continue;
            // For a picture item the text field holds the file's path. The first picture item
            // alone is changed.
            item.text = request.path;
            notifier->updateItem(item);
            break;
        }
    }
    // This is a copy: the new paths reach the project through SetProviders below. It runs even
    // when there is no overlay.
    NotifyProviderMap providers = project_.GetProviders();
    for (auto& [number, provider] : providers) {
        // Searches from the back, so the last rule with amount 0 gets the picture: with amounts 0,
        // 5, 0, 10 it is the third.
        for (auto rule = provider.rules.rbegin(); rule != provider.rules.rend(); ++rule) {
            if (rule->amount != 0) continue;
            rule->image = request.path;
            break;
        }
    }
    project_.SetProviders(std::move(providers));
}

}  // namespace kestrava
