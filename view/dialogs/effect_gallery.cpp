/*
 * Shows effects as tiles and keeps three things in step by position: tile kFirstTileId + i stands
 * for working_[i], whose starting state is kept_[i]. Selecting a tile sends the address of its
 * working description to the parent window. Revert compares the core's present state with kept_
 * and applies what differs, while ResetGallery restores the working copies and selects the first
 * tile again. Effects have to be added before BuildGalleryTiles, which makes the templates from
 * working_.
 */
#include "view/dialogs/effect_gallery.h"

#include "base/protocol/codes.h"
#include "base/protocol/private_messages.h"
#include "base/text.h"
#include "view/control_parent.h"
#include "view/mainwindow/core_requests.h"
#include "view/preview.h"

namespace ui {

namespace pui = platform::ui;

namespace {

const EffectParamEntry* FirstNamed(const std::vector<EffectParamEntry>& entries, const std::string& name) {
    for (const EffectParamEntry& entry : entries)
        if (entry.name == name) return &entry;
    return nullptr;
}

bool EntriesEqual(const EffectParamEntry& x, const EffectParamEntry& y) {
    // A NaN compares unequal with everything, itself included, as the plain float comparison does.
    return x.value == y.value && x.position == y.position && x.text == y.text &&
           EffectEntriesEqual(x.items, y.items);
}

// The tile text begins with the name, without regard to case.
bool NameBeginsText(const std::string& name, const std::string& text) {
    return text.size() >= name.size() && text::EqualsIgnoreCase(std::string_view(text).substr(0, name.size()), name);
}

}  // namespace

// Partners are found by name, so order does not matter: amount 1, radius 2 equals radius 2, amount
// 1.
bool EffectEntriesEqual(const std::vector<EffectParamEntry>& a, const std::vector<EffectParamEntry>& b) {
    if (a.size() != b.size()) return false;
    for (const EffectParamEntry& x : a) {
        const EffectParamEntry* y = FirstNamed(b, x.name);
        if (y && !EntriesEqual(x, *y)) return false;
    }
    return true;
}

CEffectGallery::CEffectGallery(const std::string& caption, int pageId, int category)
    : CPanel(caption, pageId), category_(category) {}

CEffectGallery::~CEffectGallery() = default;

void CEffectGallery::AddEffect(const EffectParamDesc& effect) {
    // A nameless effect gets no tile, and would shift every later tile off its description; the
    // core could not apply it by name either.
    if (effect.name.empty()) return;
    kept_.push_back(effect);
    working_.push_back(effect);
}

void CEffectGallery::BuildGalleryTiles() {
    std::vector<ControlTemplate> templates = Templates();
    int id = kFirstTileId;
    for (const EffectParamDesc& effect : working_) {
        // Effects past the last tile id get no tile but stay in both lists, so Revert still covers
        // them.
        if (id > kLastTileId) break;
        templates.push_back({kControlPreview, effect.name, static_cast<int16_t>(id++), {}});
    }
    SetTemplates(std::move(templates));
}

bool CEffectGallery::ShowControls() {
    if (!CPanel::ShowControls()) return false;
    LayoutTiles();
    ShowGalleryPreviews();
    return true;
}

void CEffectGallery::OnCommand(WindowHandle, int id, WindowHandle, int notifyCode) {
    if (id == static_cast<int>(kPreviewClicked)) SelectGalleryTile(notifyCode);
}

void CEffectGallery::SelectGalleryTile(int id) {
    for (int tile = kFirstTileId; tile <= kLastTileId; ++tile)
        if (CControl* control = FindControl(tile)) control->SetChecked(false);
    if (CControl* control = FindControl(id)) control->SetChecked(true);
    const int index = id - kFirstTileId;
    if (index < 0 || index >= static_cast<int>(working_.size()) || !FindControl(id)) return;
    // Sent, not posted, so the parent has dealt with it when this returns. The address is that of
    // the element itself; growing working_ could move the element and leave the receiver with a
    // dangling pointer.
    pui::SendMessage(pui::GetParent(window_), WM_PANEL_CHANGED, 0, reinterpret_cast<LParam>(&working_[index]));
}

void CEffectGallery::ShowGalleryPreviews() {
    for (int id = kFirstTileId; id <= kLastTileId; ++id) {
        auto* tile = dynamic_cast<CPreview*>(FindControl(id));
        if (!tile) continue;
        const EffectParamDesc* match = nullptr;
        for (const EffectParamDesc& effect : working_) {
            if (NameBeginsText(effect.name, tile->Text())) {
                match = &effect;
                break;
            }
        }
        if (!match || match->previews.empty()) {
            tile->ClearPicture();
            continue;
        }
        const auto picture = match->previews.find("preview");
        // A description that has pictures but none under this key leaves the tile's picture as it
        // was.
        if (picture != match->previews.end()) tile->SetPicture(picture->second);
    }
}

void CEffectGallery::ResetGallery() {
    // Element by element, so the editor's pointer into the list stays valid.
    for (size_t i = 0; i < working_.size() && i < kept_.size(); ++i) working_[i] = kept_[i];
    SelectGalleryTile(kFirstTileId);
}

void CEffectGallery::Revert() {
    for (const EffectParamDesc& kept : kept_) {
        // Starts as a copy of the kept state, so the command gets the effect's name; if the core
        // writes nothing, the comparison finds no change, NaN values aside.
        EffectParamDesc now = kept;
        CoreCommand(kestrava::CMD_GET_CANVAS_EFFECT, &now);
        // An effect without parameters is judged by its enabled flag, one with parameters by those
        // alone.
        const bool changed = kept.entries.empty() ? kept.enabled != now.enabled
                                                  : !EffectEntriesEqual(kept.entries, now.entries);
        if (!changed) continue;
        // The command takes a writable address, so a copy goes out and kept_ can't be altered by
        // it.
        EffectParamDesc opening = kept;
        CoreCommand(kestrava::CMD_APPLY_CANVAS_EFFECT, &opening);
    }
}

}  // namespace ui
