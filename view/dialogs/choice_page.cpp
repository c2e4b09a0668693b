/*
 * Turns the items of one canvas effect into picture tiles with consecutive ids and checks the one
 * the effect names as selected. Everything is read from kept_, so TakeEffect has to run before
 * BuildTiles, and BuildTiles before the controls are created. ShowControls then lays the tiles
 * out, gives them pictures and checks the current one, while Revert sends the kept description
 * back to the core.
 */
#include "view/dialogs/choice_page.h"

#include <string_view>

#include "base/protocol/codes.h"
#include "base/text.h"
#include "view/control_parent.h"
#include "view/mainwindow/core_requests.h"
#include "view/preview.h"

namespace ui {

namespace {

// The key is the prefix: "fade" fits the text "Fade 2", but a key longer than the text never fits.
// An empty key would fit every text.
bool KeyBeginsText(const std::string& key, const std::string& text) {
    return text.size() >= key.size() && text::EqualsIgnoreCase(std::string_view(text).substr(0, key.size()), key);
}

}  // namespace

// The result points into the vector, so it is good only until the vector is changed in a way that
// moves its elements.
EffectParamEntry* FindEntry(std::vector<EffectParamEntry>& entries, const std::string& name) {
    for (EffectParamEntry& entry : entries)
        if (text::EqualsIgnoreCase(entry.name, name)) return &entry;
    return nullptr;
}

CChoicePage::CChoicePage(const std::string& caption, int pageId, std::string effectName)
    : CPanel(caption, pageId), effectName_(std::move(effectName)) {}

CChoicePage::~CChoicePage() = default;

void CChoicePage::TakeEffect(const std::vector<EffectParamDesc>& effects) {
    for (const EffectParamDesc& effect : effects)
        if (text::EqualsIgnoreCase(effect.name, effectName_)) {
            kept_ = effect;
            return;
        }
}

void CChoicePage::BuildTiles() {
    std::vector<ControlTemplate> templates = Templates();
    int id = kFirstTileId;
    if (EffectParamEntry* items = FindEntry(kept_.entries, "items"))
        for (const EffectParamEntry& item : items->items) {
            // The tile ids are a fixed range; items past its end get no tile.
            if (id > kLastTileId) break;
            templates.push_back({kControlPreview, item.text, static_cast<int16_t>(id++), {}});
        }
    SetTemplates(std::move(templates));
}

bool CChoicePage::ShowControls() {
    if (!CPanel::ShowControls()) return false;
    LayoutTiles();
    ShowItemPreviews();
    SelectCurrent();
    return true;
}

void CChoicePage::Revert() {
    // The core gets a pointer to a copy, so kept_ cannot be altered through it and a repeated
    // Revert sends the same values.
    EffectParamDesc opening = kept_;
    CoreCommand(kestrava::CMD_APPLY_CANVAS_EFFECT, &opening);
}

void CChoicePage::ShowItemPreviews() {
    for (int id = kFirstTileId; id <= kLastTileId; ++id) {
        auto* tile = dynamic_cast<CPreview*>(FindControl(id));
        if (!tile) continue;
        const PreviewImage* picture = nullptr;
        for (const auto& [key, image] : kept_.previews)
            if (KeyBeginsText(key, tile->Text())) {
                picture = &image;
                break;
            }
        if (picture)
            tile->SetPicture(*picture);
        else
            tile->ClearPicture();
    }
}

void CChoicePage::SelectCurrent() {
    if (CControl* current = ControlWithText(SelectedText())) current->SetChecked(true);
}

std::string CChoicePage::SelectedText() const {
    for (const EffectParamEntry& entry : kept_.entries)
        if (text::EqualsIgnoreCase(entry.name, "selected")) return entry.text;
    return {};
}

void CChoicePage::SetSelected(EffectParamDesc& effect, const std::string& text) {
    // An effect without a "selected" entry stays as it is; none is added.
    for (EffectParamEntry& entry : effect.entries)
        if (text::EqualsIgnoreCase(entry.name, "selected")) entry.text = text;
}

CControl* CChoicePage::ControlWithText(const std::string& text) const {
    for (const auto& [id, control] : Controls())
        if (control->Text() == text) return control.get();
    return nullptr;
}

CControl* CChoicePage::CheckOnly(int id) {
    for (int tile = kFirstTileId; tile <= kLastTileId; ++tile)
        if (CControl* control = FindControl(tile)) control->SetChecked(false);
    // An id outside the tile range gives null even if another control has it. By then the tiles
    // are already unchecked.
    CControl* chosen = id >= kFirstTileId && id <= kLastTileId ? FindControl(id) : nullptr;
    if (chosen) chosen->SetChecked(true);
    return chosen;
}

}  // namespace ui
