/*
 * Offers the webcams the scene does not use as live tiles and keeps the record of the one picked.
 * ShowControls filters the core's list, sizes the window and builds the tiles so that tiles_[i]
 * belongs to webcams_[i]. A tile's click arrives in OnCommand with that index, which reads the
 * tile's choice into result_ before ending the dialog. The tiles go in OnClosed, while result_
 * stays for GetSelection.
 */
#include "view/dialogs/add_camera_dialog.h"

#include <algorithm>

#include "base/protocol/codes.h"
#include "platform/ui/message_box.h"
#include "view/percent_scale.h"
#include "view/theme.h"
#include "view/view.h"

namespace ui {

namespace pui = platform::ui;
using namespace kestrava;

namespace {

constexpr int kTitleSizeId = 114;
constexpr int kColumnWidth = 308;
constexpr int kRowHeight = 346;
constexpr int kTileHeight = 322;
constexpr int kMargin = 24;
constexpr size_t kTilesPerRow = 4;

void Inform(const char* text) { pui::MessageBox(pui::kNoWindow, text, "Kestrava", pui::MB_ICONINFORMATION); }

}  // namespace

CDlgAddCamera::CDlgAddCamera() { name_ = "Add Camera"; }

CDlgAddCamera::~CDlgAddCamera() { DeleteTiles(); }

bool CDlgAddCamera::ShowControls() {
    if (!g_view || !g_view->DoCommand(CMD_ENUM_WEBCAMS, &webcams_)) return false;
    // Filtering comes before the empty test, so a system with only the product's own camera is
    // told that no webcams were found.
    std::erase_if(webcams_, [](const WebcamInfo& camera) { return camera.name.find("Kestrava") != std::string::npos; });
    if (webcams_.empty()) {
        Inform("No webcams found in the system.");
        return false;
    }
    g_view->DoCommand(CMD_LIST_SCENE_WEBCAMS, &sceneWebcams_);
    // Each scene record removes at most one entry: with cameras A, B, C and a scene listing A
    // twice, the second A finds nothing and B, C remain.
    for (const WebcamInfo& used : sceneWebcams_) {
        const auto match = std::find_if(webcams_.begin(), webcams_.end(),
                                        [&](const WebcamInfo& camera) { return camera.deviceId == used.deviceId; });
        if (match != webcams_.end()) webcams_.erase(match);
    }
    // Only what is left counts: a scene may show one camera twice, or a camera that is gone.
    if (webcams_.empty()) {
        Inform("All available webcams are already used.");
        return false;
    }

    const size_t n = webcams_.size();
    const int column = ScaledByDpi(kColumnWidth);
    const int row = ScaledByDpi(kRowHeight);
    const int title = theme_ ? theme_->GetSize(kTitleSizeId).cy : 0;
    const int columns = n >= 2 ? static_cast<int>(std::min(n, kTilesPerRow)) : 1;
    // Rounds up, then leaves out the first row: 5 cameras give (5 + 3) / 4 - 1 = 1 extra row, 9
    // give 2.
    const int extraRows = n <= kTilesPerRow ? 0 : static_cast<int>((n + kTilesPerRow - 1) / kTilesPerRow) - 1;
    SetSize(column * columns + ScaledByDpi(kMargin),
            title + ScaledByDpi(kTileHeight) + extraRows * row + ScaledByDpi(kMargin), true);

    int x = ScaledByDpi(kMargin);
    int y = title;
    for (size_t i = 0; i < n; ++i) {
        const WebcamInfo& camera = webcams_[i];
        // The order matters: FillLists reads the capabilities, and SelectDefaults sends messages
        // to list windows that CreateTile makes.
        auto tile = std::make_unique<CCamPreview>(camera.name, camera.deviceId, camera.devicePath, static_cast<int>(i));
        tile->SetCapabilities(camera.capabilities);
        tile->FillLists();
        tile->CreateTile(window_, x, y);
        tile->SelectDefaults();
        tile->Show(true);
        tiles_.push_back(std::move(tile));
        if ((i + 1) % kTilesPerRow != 0) {
            x += column;
        } else {
            x = ScaledByDpi(kMargin);
            y += row;
        }
    }
    return true;
}

void CDlgAddCamera::OnCommand(WindowHandle window, int id, WindowHandle control, int notifyCode) {
    if (id != kCmdAddCameraStrip) return CPickDialog::OnCommand(window, id, control, notifyCode);
    // The cast drops any sign extension, so -1 becomes 65535 and fails the range test.
    const auto index = static_cast<size_t>(static_cast<uint16_t>(notifyCode));
    if (index >= webcams_.size() || index >= tiles_.size()) return;
    const WebcamInfo::Capability choice = tiles_[index]->Choice();
    result_ = webcams_[index];
    result_.width = choice.width;
    result_.height = choice.height;
    result_.frameRate = choice.frameRate;
    EndDialog(kDialogOk);
}

void CDlgAddCamera::OnClosed() { DeleteTiles(); }

void CDlgAddCamera::DeleteTiles() { tiles_.clear(); }

WebcamInfo& CDlgAddCamera::GetSelection(WebcamInfo& selection) const {
    selection = result_;
    return selection;
}

}  // namespace ui
