/*
 * Shows one camera's live picture and lets the user pick a size and a rate for it. Capabilities
 * become list texts in FillLists, SelectDefaults picks among them by prefix, and Choice parses the
 * selected texts back into numbers, so the formats of SizeText and RateText bind all three.
 * CreateTile makes the windows before it asks the core to render into the video window, and the
 * destructor sends the stop with the same preview_ record. A click on the strip goes through
 * OnCommand to the parent window.
 */
#include "view/dialogs/cam_preview.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <initializer_list>

#include "base/logfile.h"
#include "base/protocol/codes.h"
#include "base/source_desc.h"
#include "view/draw.h"
#include "view/mainwindow/core_requests.h"
#include "view/percent_scale.h"
#include "view/theme.h"

namespace ui {

namespace pui = platform::ui;
using namespace kestrava;

namespace {

constexpr int kTileColorId = 21;
constexpr int kVideoColorId = 11;
constexpr int kStripColorId = 29;
constexpr int kNameFontId = 68;
constexpr int kNameColorId = 55;
// The narrow lists read "1280x720" and "30.00" whole in the theme's 12-pixel font.
constexpr int kListFontId = 69;
constexpr int kTileWidth = 284;
constexpr int kTileHeight = 322;
constexpr int kVideoHeight = 213;
constexpr int kStripHeight = 32;

// The plain child the core presents the camera into; its own colour shows until frames arrive.
class CVideoWindow : public CWindow {
public:
    CVideoWindow() { backgroundColorId_ = highlightColorId_ = kVideoColorId; }
    void OnPaint(WindowHandle) override { CPaintScope paint(*this); }
};

// The decimal number at the start of the text; false when it does not start with one.
template <class T>
bool LeadingNumber(const char* begin, const char* end, T& value, const char** stop = nullptr) {
    // On failure, overflow included, from_chars leaves value untouched, so callers keep their
    // initial value. For "1280x720" it reads 1280 and ptr rests on the x, which is where Choice
    // goes on.
    const auto [ptr, error] = std::from_chars(begin, end, value);
    if (error != std::errc()) return false;
    if (stop) *stop = ptr;
    return true;
}

// Lets sizes sort by number: compared as text, "640x480" would rank above "1280x720".
int LeadingWidth(const std::string& text) {
    int width = 0;
    return LeadingNumber(text.data(), text.data() + text.size(), width) ? width : 0;
}

double LeadingRate(const std::string& text) {
    double rate = 0.0;
    return LeadingNumber(text.data(), text.data() + text.size(), rate) ? rate : 0.0;
}

std::string SizeText(const WebcamInfo::Capability& capability) {
    return std::to_string(capability.width) + "x" + std::to_string(capability.height);
}

std::string RateText(float rate) {
    char buffer[64];
    // to_chars ignores the locale, so the decimal point is a dot that from_chars can read back.
    // The largest float has 39 digits before the point, so 64 bytes are enough.
    const auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(rate), std::chars_format::fixed, 2);
    return error == std::errc() ? std::string(buffer, end) : std::string();
}

void AppendOnce(std::vector<std::string>& texts, std::string text) {
    if (std::find(texts.begin(), texts.end(), text) == texts.end()) texts.push_back(std::move(text));
}

// The list's first item, in list order, that begins with one of the prefixes, tried in order;
// none of them matching leaves the list without a selection.
void SelectFirstWithPrefix(const CDropList& list, std::initializer_list<const char*> prefixes) {
    const WindowHandle combo = list.Handle();
    // Clearing first is what leaves the list without a selection when no prefix matches.
    pui::SendMessage(combo, pui::CB_SETCURSEL, static_cast<WParam>(-1), 0);
    // An earlier prefix beats a higher item: with 1920x1080, 1280x960 and 800x600 in the list,
    // "1280x720" finds nothing and "1280" then picks 1280x960.
    for (const char* prefix : prefixes) {
        const LResult index =
            pui::SendMessage(combo, pui::CB_FINDSTRING, static_cast<WParam>(-1), reinterpret_cast<LParam>(prefix));
        if (index >= 0) {
            pui::SendMessage(combo, pui::CB_SETCURSEL, static_cast<WParam>(index), 0);
            return;
        }
    }
}

std::string ListText(const CDropList& list) {
    std::string text;
    list.GetText(text);
    return text;
}

}  // namespace

CCamPreview::CCamPreview(const std::string& name, const std::string& deviceId, const std::string& devicePath,
                         int index)
    : name_(name),
      deviceId_(deviceId),
      devicePath_(devicePath),
      index_(index),
      videoWindow_(std::make_unique<CVideoWindow>()),
      addButton_(kCmdAddCameraStrip),
      resolutionList_(0),
      frameRateList_(0) {
    backgroundColorId_ = kTileColorId;
    highlightColorId_ = kVideoColorId;
    addButton_.SetBackgroundColor(kStripColorId);
    addButton_.SetText("Add camera");
    addButton_.SetAlignment(kAlignCentre);
    addButton_.SetNotifyValue(static_cast<uint16_t>(index));
    atLabel_.SetText("@");
    atLabel_.SetAlignment(kAlignCentre);
    fpsLabel_.SetText("fps");
    fpsLabel_.SetAlignment(kAlignLeft);
    for (CLabel* label : {&atLabel_, &fpsLabel_}) label->SetBackgroundColor(kTileColorId);
    for (CDropList* list : {&resolutionList_, &frameRateList_}) list->SetFontId(kListFontId);
}

// The children go after the preview stops, in reverse order of their members: labels, lists,
// button, video window; the tile's own window last.
CCamPreview::~CCamPreview() {
    // This runs before any member is destroyed, so the video window still exists when the stop is
    // sent. A tile whose window could not be made has the flag unset and sends nothing.
    if (previewStarted_) CoreCommand(CMD_STOP_SOURCE_PREVIEW, &preview_);
}

void CCamPreview::FillLists() {
    std::vector<std::string> sizes;
    std::vector<std::string> rates;
    // Sizes and rates are gathered separately and compared as text: 1280x720 at 30, 1280x720 at 15
    // and 640x480 at 30 give two sizes and two rates. Rates that round to the same two decimals
    // become one item.
    for (const WebcamInfo::Capability& capability : capabilities_) {
        AppendOnce(sizes, SizeText(capability));
        AppendOnce(rates, RateText(capability.frameRate));
    }
    // Only the width is compared, so sizes of equal width keep the order in which the capabilities
    // list them.
    std::stable_sort(sizes.begin(), sizes.end(),
                     [](const std::string& a, const std::string& b) { return LeadingWidth(a) > LeadingWidth(b); });
    std::stable_sort(rates.begin(), rates.end(),
                     [](const std::string& a, const std::string& b) { return LeadingRate(a) > LeadingRate(b); });
    resolutionList_.SetItems(sizes);
    frameRateList_.SetItems(rates);
}

void CCamPreview::CreateTile(WindowHandle parent, int x, int y) {
    const Bounds tile{x, y, ScaledByDpi(kTileWidth), ScaledByDpi(kTileHeight)};
    if (!Create(parent, "Static", pui::WS_CHILD, &tile, "", 0)) {
        g_logfile.PrintW("Failed to subclass window");
        return;
    }
    const WindowRect video{0, 0, ScaledByDpi(kTileWidth), ScaledByDpi(kVideoHeight)};
    videoWindow_->CreateInRect(window_, "Static", pui::WS_CHILD, &video, "", 0);
    const auto at = [](int left, int top, int width, int height) {
        return Bounds{ScaledByDpi(left), ScaledByDpi(top), ScaledByDpi(width), ScaledByDpi(height)};
    };
    // This row sits between the name, which OnPaint draws from 213 to 245, and the strip, which
    // starts at 290.
    resolutionList_.Create(window_, at(25, 250, 96, 26));
    atLabel_.Create(window_, at(121, 250, 24, 26));
    frameRateList_.Create(window_, at(145, 250, 60, 26));
    fpsLabel_.Create(window_, at(211, 250, 48, 26));
    const int bottom = ScaledByDpi(kTileHeight);
    // The rectangle holds edges, not a size: in unscaled units the strip runs from 322 - 32 = 290
    // down to the tile's bottom at 322.
    addButton_.CreateButton(window_, {0, bottom - ScaledByDpi(kStripHeight), ScaledByDpi(kTileWidth), bottom});
    for (CWindow* child : std::initializer_list<CWindow*>{videoWindow_.get(), &resolutionList_, &atLabel_,
                                                          &frameRateList_, &fpsLabel_, &addButton_})
        child->Show(true);

    // Comes last because the record carries the video window's handle. It is kept as a member so
    // that the destructor can send the same record.
    preview_ = {videoWindow_->Handle(), deviceId_, devicePath_, kSourceWebcam};
    CoreCommand(CMD_START_SOURCE_PREVIEW, &preview_);
    // Set without looking at the core's answer, so each attempted start is matched by a stop.
    previewStarted_ = true;
}

// Call after CreateTile, since the selection is made through the lists' windows. The "29" prefix
// catches rates such as 29.97.
void CCamPreview::SelectDefaults() {
    SelectFirstWithPrefix(resolutionList_, {"1280x720", "1280", "1024", "960", "848", "800", "640"});
    SelectFirstWithPrefix(frameRateList_, {"30", "29", "25", "24", "20", "15"});
}

WebcamInfo::Capability CCamPreview::Choice() const {
    // Without any capability the source's own default mode stands in.
    WebcamInfo::Capability fallback{1280, 720, 30.0f};
    // The first capability in the core's order, not the widest one that heads the sorted list.
    if (!capabilities_.empty()) fallback = capabilities_.front();
    WebcamInfo::Capability choice = fallback;

    const std::string size = ListText(resolutionList_);
    const char* end = size.data() + size.size();
    const char* afterWidth = nullptr;
    int width = 0;
    int height = 0;
    // Width and height are replaced together or not at all. One separator character is skipped
    // between them; a text such as "1280" ends right after the width, so the fallback's size
    // stays.
    if (LeadingNumber(size.data(), end, width, &afterWidth) && afterWidth < end &&
        LeadingNumber(afterWidth + 1, end, height) && width > 0 && height > 0) {
        choice.width = width;
        choice.height = height;
    }
    const std::string rateText = ListText(frameRateList_);
    float rate = 0.0f;
    // from_chars also accepts "nan" and "inf" as numbers, hence the finite test.
    if (LeadingNumber(rateText.data(), rateText.data() + rateText.size(), rate) && std::isfinite(rate) && rate > 0.0f)
        choice.frameRate = rate;
    // The fallback's rate comes from the device and may itself be zero or not finite, so it is
    // checked as well.
    if (!std::isfinite(choice.frameRate) || choice.frameRate <= 0.0f) choice.frameRate = 30.0f;
    return choice;
}

void CCamPreview::OnPaint(WindowHandle) {
    CPaintScope paint(*this);
    if (!paint.IsValid() || !theme_ || name_.empty()) return;
    DrawControlText(paint.Painter(), theme_->GetFont(kNameFontId).Font(), ToQColor(theme_->GetColor(kNameColorId)),
                    QRect(0, ScaledByDpi(kVideoHeight), ScaledByDpi(kTileWidth), ScaledByDpi(kStripHeight)), name_,
                    kAlignLeft, true);
}

void CCamPreview::OnCommand(WindowHandle, int id, WindowHandle control, int notifyCode) {
    // Other commands stop here: the lists need no handling when they change, because Choice reads
    // them when asked.
    if (id != kCmdAddCameraStrip) return;
    SendCommand(pui::GetParent(window_), kCmdAddCameraStrip, static_cast<uint32_t>(notifyCode), control);
}

}  // namespace ui
