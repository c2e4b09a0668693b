// Tips as notifications: the chat client's tip becomes one notification of the overlay, chosen by
// the rules of the first active provider; and the overlay's one-time set-up after the start
// (default pictures, default provider, default items).
#include <algorithm>
#include <filesystem>
#include <limits>
#include <string>
#include <system_error>
#include <vector>

#include "app/app.h"
#include "app/commands/scene_capture_context.h"
#include "app/tip_rules.h"
#include "base/app_folders.h"
#include "base/files.h"
#include "base/logfile.h"
#include "base/notifier.h"
#include "base/text.h"
#include "platform/ui/dpi.h"
#include "video/compositor/canvas.h"
#include "video/compositor/video_context.h"

namespace kestrava {

namespace {

// Numbers run from 1 to 7: resource CHATNOTIFY_DEFAULT_01 becomes img01.gif, and so on.
constexpr int kDefaultPictures = 7;
constexpr int32_t kDefaultAreaWidth = 356;
constexpr int32_t kDefaultPictureHeight = 300;

// A missing key gives an empty string, so a tip without "tokens" counts as amount 0.
std::string Narrow(const std::map<std::wstring, std::wstring>& values, const wchar_t* key) {
    const auto found = values.find(key);
    return found == values.end() ? std::string() : WStringToMultiByte(found->second);
}

// The duration reaches ShowTipNotification in milliseconds, so this rule asks for six seconds.
NotifyProvider DefaultTipProvider(const std::string& dataFolder) {
    NotifyRule rule;
    rule.image = DefaultTipPicture(dataFolder);
    rule.durationType = 1;
    rule.duration = 6000;
    NotifyProvider provider;
    provider.rules.push_back(rule);
    return provider;
}

// Kind 1 is a picture with its file path in `text`, kind 0 a line of text; ShowTipNotification
// relies on the same meaning. Each item gets a fresh UUID as its name.
vcapture::NotificationTemplate NewItem(int32_t kind, int32_t x, int32_t y, int32_t width, int32_t height,
                                       std::string text) {
    vcapture::NotificationTemplate item;
    NewUuidString(item.name);
    item.kind = kind;
    item.x = x;
    item.y = y;
    item.width = width;
    item.height = height;
    item.text = std::move(text);
    return item;
}

}  // namespace

// Without a notifier the tip is dropped here and does not enter the waiting room.
void CApp::OnChatTip(uint8_t, const std::map<std::wstring, std::wstring>& values) {
    if (!vcapture::getNotifier()) {
        g_logfile.PrintW("Can't show notification: getNotifier() returned null pointer");
        return;
    }
    // The callback runs only if the room is already open. A tip that has to wait is shown later by
    // the callback InitChatNotifier gives to Open.
    tipRoom_.Pass({Narrow(values, L"u"), Narrow(values, L"tokens")}, [this](const WaitingTip& tip) { ShowTip(tip); });
}

void CApp::ShowTip(const WaitingTip& tip) {
    const uint32_t amount = TipAmount(tip.amount);
    // The provider and rule pointers below point into this local map, so it has to live until the
    // notification is built.
    const NotifyProviderMap providers = project_.GetProviders();
    const NotifyProvider* provider = FirstActiveProvider(providers);
    const NotifyRule* rule = provider ? ChooseTipRule(provider->rules, amount) : nullptr;
    if (!rule) return;
    // The amount line shows the parsed number, while $AMOUNT gets the chat's own characters: "007"
    // appears as "7" in the one and "007" in the other. A switched-off part is passed as an empty
    // string, which still overwrites the previous tip's content.
    ShowTipNotification(TipPicture(rule->image, GetUserDataFolder()),
                        rule->showAmount ? std::to_string(amount) : std::string(),
                        rule->showText ? TipText(rule->text, tip.nick, tip.amount) : std::string(), rule->duration);
}

void CApp::ShowTipNotification(const std::string& picture, const std::string& amount, const std::string& text,
                               uint32_t durationMs) {
    vcapture::INotifier* notifier = vcapture::getNotifier();
    if (!notifier) {
        g_logfile.PrintW("Can't show notification: getNotifier() returned null pointer");
        return;
    }
    g_logfile.PrintW("Displaying tip notification: $%s, \"%s\"", amount.c_str(), text.c_str());
    vcapture::NotifierLayout layout;
    // The layout is read first so that only mode and duration change and the area keeps its place
    // and size.
    notifier->getLayout(layout);
    layout.mode = 1;
    // The overlay counts in signed milliseconds: a longer rule plays for the longest it can.
    layout.duration = int32_t(std::min<uint32_t>(durationMs, std::numeric_limits<int32_t>::max()));
    notifier->setLayout(layout);
    std::vector<vcapture::NotificationTemplate> items;
    notifier->getItems(items);
    int textLines = 0;
    for (vcapture::NotificationTemplate& item : items) {
        if (item.kind == 1) {
            item.text = picture;
        } else if (item.kind == 0) {
            // Two text lines carry the tip; a third one and everything after it keep their content.
            if (++textLines > 2) break;
            // List order decides: the first text item gets the sentence, the second the amount.
            // InitChatNotifier adds its default items in that order.
            item.text = textLines == 1 ? text : amount;
        } else {
            continue;
        }
        // `items` is a local list, so a changed item has to be handed back to the notifier.
        notifier->updateItem(item);
    }
    // Pushed last, once the layout and items carry this tip's values.
    notifier->push();
}

void CApp::ExtractNotifierGifs() {
    const std::string dataFolder = GetUserDataFolder();
    // An empty folder would turn the paths into "/img01.gif" at the file system's root.
    if (dataFolder.empty()) return;
    for (int number = 1; number <= kDefaultPictures; ++number) {
        const std::filesystem::path file = DefaultTipPicture(dataFolder, number);
        std::error_code error;
        // symlink_status does not follow links, so even a link with a missing target counts as
        // present and is not written over.
        if (std::filesystem::exists(std::filesystem::symlink_status(file, error))) continue;
        SaveResourceToFile("CHATNOTIFY_DEFAULT_0" + std::to_string(number), "GIF", file);
    }
}

// The order matters: pictures are extracted before the provider and items that refer to them, and
// the waiting room is opened last. It is opened even without a notifier or when items already
// exist, since tips would otherwise stay in the room.
void CApp::InitChatNotifier() {
    g_logfile.PrintW("Initializing chat notifier");
    ExtractNotifierGifs();
    const std::string dataFolder = GetUserDataFolder();
    project_.SetProvidersIfEmpty({{0, DefaultTipProvider(dataFolder)}});

    vcapture::INotifier* notifier = vcapture::getNotifier();
    std::vector<vcapture::NotificationTemplate> items;
    if (notifier) notifier->getItems(items);
    if (notifier && items.empty()) {
        // Used when there is no active scene, capture context or canvas to ask for a size.
        vcapture::CanvasSize canvasSize{1280, 720};
        const CScene* scene = project_.GetActiveScene();
        vcapture::ICaptureContext* context = scene ? CaptureContextOf(scene->videoContext) : nullptr;
        if (vcapture::CMMFCanvas* canvas = context ? context->getCanvas() : nullptr) canvasSize = canvas->getSize();

        const int scale = services_.dpiScale ? services_.dpiScale() : platform::ui::ComputeDpiScale();
        // The scale is a percentage: 100 gives lines of 20 pixels, 150 gives 30.
        const int32_t lineHeight = int32_t(float(scale) / 100.0f * 20.0f);
        vcapture::NotifierLayout area;
        notifier->getLayout(area);
        int32_t pictureHeight = area.height;
        if (area.width == 0 || area.height == 0) {
            // Puts the area in the canvas's bottom right corner. At scale 100 on 1280x720 the
            // height is 2 * 20 + 300 = 340, so x is 924 and y is 380.
            area.width = kDefaultAreaWidth;
            area.height = 2 * lineHeight + kDefaultPictureHeight;
            area.x = canvasSize.width - area.width;
            area.y = canvasSize.height - area.height;
            area.mode = 0;
            area.duration = 1;  // one play of the picture
            notifier->setLayout(area);
            pictureHeight = kDefaultPictureHeight;
        }
        // Item positions count from the area's top left corner. In the default area at scale 100
        // the sentence takes rows 0 to 20, the picture 20 to 320 and the amount 320 to 340.
        notifier->addItem(NewItem(1, 0, lineHeight, area.width, pictureHeight, DefaultTipPicture(dataFolder)));
        notifier->addItem(NewItem(0, 0, 0, area.width, lineHeight, "Thanks, Visitor!"));
        notifier->addItem(NewItem(0, 0, area.height - lineHeight, area.width, lineHeight, "$5.00"));
        LayoutNotifier();
    }
    g_logfile.PrintW("Finished initializing chat notifier");
    // The overlay has its items now: the tips that came before it play.
    tipRoom_.Open([this](const WaitingTip& tip) { ShowTip(tip); });
}

}  // namespace kestrava
