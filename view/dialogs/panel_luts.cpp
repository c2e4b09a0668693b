/*
 * Applies a look-up table to the canvas when its tile is clicked, either a listed one or a file
 * the user picks. BuildTiles appends the custom tile behind the base page's item tiles, and
 * OnCommand passes clicks to SelectTile. That works on a copy of kept_, so a click does not change
 * the selection held there; only a reset does, while a custom table's picture is stored back into
 * it.
 */
#include "view/dialogs/panel_luts.h"

#include "base/protocol/codes.h"
#include "base/text.h"
#include "view/dialogs/file_choosers.h"
#include "view/mainwindow/core_requests.h"
#include "view/preview.h"

namespace ui {

namespace {
constexpr char kCustom[] = "custom";
}  // namespace

CPanelLuts::CPanelLuts() : CChoicePage("Lookup Tables (LUTs)", 0xD000, "lut") {}

void CPanelLuts::BuildTiles() {
    CChoicePage::BuildTiles();
    std::vector<ControlTemplate> templates = Templates();
    // The next free id follows from the number of templates, so the item tiles must be numbered
    // without gaps from kFirstTileId: five items give the custom tile kFirstTileId + 5. Past
    // kLastTileId no custom tile is added.
    const int id = kFirstTileId + static_cast<int>(templates.size());
    if (id <= kLastTileId) templates.push_back({kControlPreview, kCustomLutTileText, static_cast<int16_t>(id), {}});
    SetTemplates(std::move(templates));
}

void CPanelLuts::OnCommand(WindowHandle, int id, WindowHandle, int notifyCode) {
    if (id == static_cast<int>(kPreviewClicked)) SelectTile(notifyCode);
}

void CPanelLuts::SelectCurrent() {
    const std::string selected = SelectedText();
    if (!text::EqualsIgnoreCase(selected, kCustom)) {
        CChoicePage::SelectCurrent();
        return;
    }
    // The option says "custom" but the tile reads "Custom...", so a match by text would miss it.
    // The last control is taken instead, which relies on BuildTiles adding that tile last. It is
    // only checked: no chooser opens and nothing is applied.
    if (!Controls().empty()) Controls().rbegin()->second->SetChecked(true);
}

void CPanelLuts::SelectTile(int id) {
    // Read before CheckOnly moves the check mark, or the tile to return to after a cancel would be
    // lost.
    const int previous = LastCheckedTile();
    const CControl* tile = CheckOnly(id);
    if (!tile) return;
    std::string name = tile->Text();
    std::string path;
    if (auto* preview = dynamic_cast<const CPreview*>(tile); preview && preview->IsCustomEntry()) {
        name = kCustom;
        path = ChooseLutFile();
        if (path.empty()) {
            // Without the test against id, a cancel on an already checked custom tile would open
            // the chooser again.
            if (previous != 0 && previous != id) SelectTile(previous);
            return;
        }
    }
    EffectParamDesc chosen = kept_;
    SetSelected(chosen, name);
    // For a listed table the path is empty, which clears the file name of an earlier custom choice
    // in the copy sent.
    for (EffectParamEntry& entry : chosen.entries)
        if (text::EqualsIgnoreCase(entry.name, kCustom)) entry.text = path;
    CoreCommand(kestrava::CMD_APPLY_CANVAS_EFFECT, &chosen);
    if (name != kCustom) return;
    // A file the core cannot use renders no picture: the tile shows none rather than the last
    // table's.
    const auto rendered = chosen.previews.find(kCustom);
    auto* custom = dynamic_cast<CPreview*>(FindControl(id));
    if (rendered == chosen.previews.end() || !rendered->second.HasPixels()) {
        if (custom) custom->ClearPicture();
        return;
    }
    kept_.previews[kCustom] = rendered->second;
    if (custom) custom->SetPicture(rendered->second);
}

void CPanelLuts::ResetToFirstItem() {
    const CControl* first = FindControl(kFirstTileId);
    // Without item tiles the first tile is "Custom...": a reset opens no chooser.
    if (!first || first->Text() == kCustomLutTileText) return;
    // kept_ is changed first because SelectTile starts from a copy of it.
    SetSelected(kept_, first->Text());
    SelectTile(kFirstTileId);
}

int CPanelLuts::LastCheckedTile() const {
    int checked = 0;
    // Ids without a control are passed over, and a later match replaces an earlier one.
    for (int id = kFirstTileId; id <= kLastTileId; ++id)
        if (const CControl* control = FindControl(id); control && control->IsChecked()) checked = id;
    return checked;
}

}  // namespace ui
