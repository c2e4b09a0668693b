#pragma once
// The base of the effects dialog's pages that edit one canvas effect whose parameter is a pick
// from a list (the look-up table, the scene transition): one picture tile per item of the
// effect's "items" entry (ids 1536 on, in item order), a click applies a modified copy of the
// description kept from the dialog's opening, and Revert applies the kept description again.
// Entry and effect names compare without regard to case, tile texts exactly. UI thread only.
//
//   auto page = std::make_unique<ui::CPanelTransitions>();
//   page->TakeEffect(effects);   // the dialog's list of the canvas's effects
//   page->BuildTiles();
//   page->CreateControls();
//   tabbedPanel.AddPage(std::move(page));
#include <string>
#include <vector>

#include "base/effect_param_desc.h"
#include "view/panel.h"

namespace ui {

class CChoicePage : public CPanel {
public:
    // `effectName`: the effect the page edits.
    CChoicePage(const std::string& caption, int pageId, std::string effectName);
    ~CChoicePage() override;

    // Keeps a copy of the first effect of the list with the page's effect name; without one the
    // kept description stays empty and the page has no item tiles.
    void TakeEffect(const std::vector<EffectParamDesc>& effects);
    // One tile template per item, appended to the page's templates.
    virtual void BuildTiles();

    // The tiles' windows, their places and pictures, then the current item checked.
    bool ShowControls() override;
    // The kept description applied again, always: what the opening had is what Cancel leaves.
    void Revert() override;

    // Each tile shows the picture under the first key of the kept picture map (key order) that
    // begins its text (no case); a tile no key matches shows none.
    void ShowItemPreviews();
    // Checks the first control (id order) whose text equals the "selected" text exactly.
    virtual void SelectCurrent();

    const EffectParamDesc& Kept() const { return kept_; }

protected:
    // The text of the first "selected" entry; empty when there is none.
    std::string SelectedText() const;
    // Every "selected" entry of the description gets the text.
    static void SetSelected(EffectParamDesc& effect, const std::string& text);
    // The first control in id order whose text is exactly `text`; null when none.
    CControl* ControlWithText(const std::string& text) const;
    // Unchecks every tile and checks the one with the id; null when there is no such tile.
    CControl* CheckOnly(int id);

    EffectParamDesc kept_;

private:
    std::string effectName_;
};

// The first entry of the list with that name, compared without regard to case; null when none.
EffectParamEntry* FindEntry(std::vector<EffectParamEntry>& entries, const std::string& name);

}  // namespace ui
