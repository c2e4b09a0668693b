#pragma once
// The gallery pages of the canvas effects dialog: one category of canvas effects each, shown as
// picture tiles (CPreview, ids 1536 + n for the n-th effect). Clicking a tile checks it and hands
// the effect's working description up (WM_PANEL_CHANGED, lParam the description) so that the
// dialog binds the parameter editor to it; the editor's controls apply every change at once.
// A page keeps two copies of its effects as they were when the dialog opened: `kept`, what
// Cancel puts back, and `working`, which the editor points into while the dialog is open.
// UI thread only.
//
//   auto page = std::make_unique<ui::CPanelColor>();
//   page->AddEffect(contrast);       // the dialog, for each effect of the category
//   page->BuildGalleryTiles();
//   page->CreateControls();
//   tabbedPanel.AddPage(std::move(page));
#include <string>
#include <vector>

#include "base/effect_param_desc.h"
#include "view/panel.h"

namespace ui {

// Lists of effect parameters compare equal when they have the same length and every entry of
// `a` equals the first same-named (case matters) entry of `b`, where there is one: value (a NaN
// equals nothing), position, text and items (by this same rule). Ranges, defaults and steps are
// not compared.
bool EffectEntriesEqual(const std::vector<EffectParamEntry>& a, const std::vector<EffectParamEntry>& b);

class CEffectGallery : public CPanel {
public:
    CEffectGallery(const std::string& caption, int pageId, int category);
    ~CEffectGallery() override;

    // The category of the effects the page shows.
    int Category() const { return category_; }
    // Appends a copy of the effect to both lists; a nameless effect is left out.
    void AddEffect(const EffectParamDesc& effect);
    // One tile template per working description: its text the name, ids 1536 on.
    void BuildGalleryTiles();

    // The tiles' windows, then their places and pictures.
    bool ShowControls() override;
    // A tile's click (command 1536, the tile's id as notify code) selects that tile.
    void OnCommand(WindowHandle window, int id, WindowHandle control, int notifyCode) override;
    // Puts back every effect whose state in the core differs from the kept one.
    void Revert() override;

    // Checks the tile with the id alone and, when it stands for a working description, sends
    // that description up; an id without a tile unchecks every tile and sends nothing.
    void SelectGalleryTile(int id);
    // Each tile shows the "preview" picture of the first working description whose name begins
    // its text (no case); no description, or one without pictures, clears the tile's picture.
    void ShowGalleryPreviews();
    // The working descriptions become copies of the kept ones again; the first tile is selected.
    void ResetGallery();

    const std::vector<EffectParamDesc>& Kept() const { return kept_; }
    std::vector<EffectParamDesc>& Working() { return working_; }

private:
    int category_;
    std::vector<EffectParamDesc> kept_;
    // The editor holds a pointer into this list: it is filled before the page is shown and
    // never grows afterwards.
    std::vector<EffectParamDesc> working_;
};

class CPanelColor : public CEffectGallery {
public:
    CPanelColor() : CEffectGallery("Color & Light", 0xD001, 1) {}
};

class CPanelUnsharp : public CEffectGallery {
public:
    CPanelUnsharp() : CEffectGallery("Sharpen & Blur", 0xD002, 3) {}
};

class CPanelArt : public CEffectGallery {
public:
    CPanelArt() : CEffectGallery("Artistic", 0xD003, 4) {}
};

class CPanelFrames : public CEffectGallery {
public:
    CPanelFrames() : CEffectGallery("Frames", 0xD004, 6) {}
};

}  // namespace ui
