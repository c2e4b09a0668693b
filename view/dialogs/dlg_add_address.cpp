/*
 * Runs the address dialog that the browser and camera dialogs configure through an
 * AddressDialogKind. On showing, the core fills recents_, which feeds both the field's history and
 * the thumbnail tiles, and the window grows to hold the tiles. The dialog ends well in one of two
 * ways: EndDialog reads the field and completes or refuses the address, while OnCommand takes a
 * tile's address and goes straight to the base class.
 */
#include "view/dialogs/dlg_add_address.h"

#include <filesystem>
#include <system_error>

#include "base/app_settings.h"
#include "base/url_parts.h"
#include "platform/ui/message_box.h"
#include "view/drop_down.h"
#include "view/mainwindow/core_requests.h"
#include "view/percent_scale.h"

namespace ui {

namespace pui = platform::ui;

namespace {

constexpr int kWidth = 640, kHeight = 220;
constexpr int kTileRowPitch = 212, kTilesTop = 234, kSideMargin = 24, kGrowthMargin = 24;
constexpr size_t kTilesPerRow = 3;

std::vector<ControlTemplate> AddressTemplates(const AddressDialogKind& kind) {
    return {
        {kControlLabel, kind.fieldLabel, 0, {24, 106, 592, 16}},
        {kControlDropBox, "", kAddressFieldId, {24, 128, 456, 30}},
        {kControlButton, "Add", 1, {496, 128, 120, 32}},
        {kControlLabel, kind.recentHeading, kRecentHeadingId, {24, 192, 440, 30}},
        {kControlButton, "Cancel", 2, {496, 170, 120, 32}},
    };
}

// The error_code overload makes a path that cannot be examined count as missing instead of
// throwing.
bool FileExists(const std::string& path) {
    std::error_code error;
    return !path.empty() && std::filesystem::exists(path, error);
}

}  // namespace

// The path is left out, so two recent addresses on one host can have the same title; the address
// stored in the tile tells them apart.
std::string RecentTileTitle(const std::string& address) {
    const CUrlParts parts(address);
    std::string title = parts.scheme + "://" + parts.hostName;
    if (!parts.port.empty()) title += ":" + parts.port;
    return title;
}

CDlgAddAddress::CDlgAddAddress(const AddressDialogKind& kind) : kind_(kind) {
    SetName(kind.title);
    SetRequestedSize(kWidth, kHeight);
    SetTemplates(AddressTemplates(kind));
    CreateControls();
}

// The tiles are children of the dialog's window: they go before it.
CDlgAddAddress::~CDlgAddAddress() { tiles_.clear(); }

CDropBox* CDlgAddAddress::AddressField() const { return dynamic_cast<CDropBox*>(FindControl(kAddressFieldId)); }

bool CDlgAddAddress::ShowControls() {
    if (!CDialog::ShowControls()) return false;
    recents_.clear();
    CoreCommand(kind_.recentListCommand, &recents_);
    // Hidden until BuildRecentTiles has at least one tile to put under it.
    if (CControl* heading = FindControl(kRecentHeadingId)) heading->Show(false);
    CDropBox* field = AddressField();
    if (field) {
        // Kept in a named string because the message below carries a raw pointer to its
        // characters.
        const std::string cue = GetAppSetting(kind_.cueSetting);
        field->SetHint(cue);
        pui::SendMessage(field->EditWindow(), pui::EM_SETCUEBANNER, 1, reinterpret_cast<LParam>(cue.c_str()));
    }
    if (!recents_.empty()) {
        if (field) {
            ItemPairs history;
            for (const SourceDesc& recent : recents_) history.emplace_back(MaskUrlPassword(recent.path), recent.path);
            field->SetItemPairs(history);
            field->FillComboItems(field->Items());
            // No item is preselected: the field starts empty, showing its cue text.
            pui::SendMessage(field->Handle(), pui::CB_SETCURSEL, static_cast<WParam>(-1), 0);
            pui::SetWindowText(field->Handle(), "");
        }
        BuildRecentTiles();
    }
    if (field) pui::SetFocus(field->EditWindow());
    return true;
}

void CDlgAddAddress::BuildRecentTiles() {
    for (const SourceDesc& recent : recents_) {
        // The limit counts tiles made, not sources looked at, so a source without a usable
        // thumbnail takes no place.
        if (tiles_.size() == kMaxRecentTiles) break;
        const auto thumbnail = recent.properties.find("thumbnail");
        if (thumbnail == recent.properties.end() || thumbnail->second.empty() || !FileExists(thumbnail->second.front()))
            continue;
        // The last argument is the tile's index in tiles_; OnCommand looks tiles up by such an
        // index.
        auto tile = std::make_unique<CRecentPreview>(RecentTileTitle(recent.path), thumbnail->second.front(),
                                                     static_cast<int>(tiles_.size()));
        tile->SetAddress(recent.path);
        tiles_.push_back(std::move(tile));
    }
    if (tiles_.empty()) return;
    if (CControl* heading = FindControl(kRecentHeadingId)) heading->Show(true);
    // The window grows first: the first row starts at 234, below the original height of 220.
    GrowForTiles(tiles_.size());
    const int width = pui::GetWindowBounds(window_).value_or(pui::Rect{}).width;
    const int margin = ScaledByDpi(kSideMargin);
    for (size_t k = 0; k < tiles_.size(); ++k) {
        // The column width is divided before it is multiplied. With a width of 640 and a margin of
        // 24 it is 592 / 3 = 197, so the fifth tile (k = 4) lands at x = 197 + 24 = 221 and y =
        // 212 + 234 = 446.
        const int x = (width - 2 * margin) / static_cast<int>(kTilesPerRow) * static_cast<int>(k % kTilesPerRow) + margin;
        const int y = static_cast<int>(k / kTilesPerRow) * ScaledByDpi(kTileRowPitch) + ScaledByDpi(kTilesTop);
        tiles_[k]->Create(window_, x, y);
    }
}

void CDlgAddAddress::GrowForTiles(size_t tileCount) {
    auto bounds = pui::GetWindowBounds(window_);
    if (!bounds) return;
    // Rounds up to whole rows: four tiles give (4 + 2) / 3 = 2. Unscaled, the dialog then grows by
    // 2 * 212 + 24 = 448, from 220 to 668.
    const int rows = static_cast<int>((tileCount + kTilesPerRow - 1) / kTilesPerRow);
    bounds->height += rows * ScaledByDpi(kTileRowPitch) + ScaledByDpi(kGrowthMargin);
    // Centred on the main window while it fits, else level with the main window's top.
    if (const auto owner = pui::GetWindowBounds(pui::GetParent(window_))) {
        // For a main window 1080 high at y = 0, a dialog 668 high goes to (1080 - 668) / 2 = 206.
        // One at least as high as the main window starts at its top, so its upper edge is not
        // pushed above it.
        bounds->y = bounds->height < owner->height ? owner->y + (owner->height - bounds->height) / 2 : owner->y;
    }
    pui::SetWindowBounds(window_, *bounds);
}

std::string CDlgAddAddress::ReadAddress() const {
    const CDropBox* field = AddressField();
    std::string address;
    if (!field) return address;
    // -1 stands for no chosen item and leads to the typed text below.
    int chosen = -1;
    field->GetInt(chosen);
    const ItemPairs& items = field->Items();
    // Two addresses that differ only in their password look alike: the chosen item decides.
    if (chosen >= 0 && static_cast<size_t>(chosen) < items.size() &&
        items[static_cast<size_t>(chosen)].first == field->GetWindowTextString())
        return items[static_cast<size_t>(chosen)].second;
    field->GetText(address);
    return address;
}

void CDlgAddAddress::EndDialog(int code) {
    if (code == kDialogOk && AddressField()) {
        result_.path = ReadAddress();
        if (CUrlParts(result_.path).scheme.empty()) {
            const std::string completed = kind_.defaultScheme + result_.path;
            const CUrlParts parts(completed);
            if (parts.scheme.empty() || parts.hostName.empty()) {
                pui::MessageBox(pui::kNoWindow, "Invalid URL.\nPlease check the URL address and try again.", "Kestrava",
                                pui::MB_ICONERROR);
                pui::SetFocus(AddressField()->EditWindow());
                // Returning without the base call is what keeps the dialog open. The refused text
                // stays in result_.path until the next attempt overwrites it.
                return;
            }
            result_.path = completed;
        }
    }
    CDialog::EndDialog(code);
}

void CDlgAddAddress::OnCommand(WindowHandle window, int id, WindowHandle control, int notifyCode) {
    if (id != kCmdAddAgain) return CDialog::OnCommand(window, id, control, notifyCode);
    // The notify code serves as the index into tiles_, so a value outside the vector is ignored.
    if (notifyCode < 0 || static_cast<size_t>(notifyCode) >= tiles_.size()) return;
    // The tile's address was added before: it is taken as it is.
    result_.path = tiles_[static_cast<size_t>(notifyCode)]->Address();
    // Calls the base class directly: this class's own EndDialog would overwrite the path with the
    // field's contents.
    CDialog::EndDialog(kDialogOk);
}

}  // namespace ui
