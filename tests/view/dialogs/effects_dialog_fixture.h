#pragma once
// The canvas effects dialog over the running main window (offscreen) with a fake core that keeps
// the 25 canvas effects of a real canvas (canvas_effect_catalogue.h): a test opens the dialog
// modally and acts inside its loop as a user would, clicking tiles, tabs and controls.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/preview_window_ref.h"
#include "base/protocol/codes.h"
#include "tests/tools/canvas_effect_catalogue.h"
#include "tests/tools/fake_effects.h"
#include "tests/view/mainwindow/running_ui.h"
#include "view/checkbox.h"
#include "view/dialogs/dlg_effects.h"
#include "view/dialogs/effect_gallery.h"
#include "view/range_control.h"
#include "view/slider_control.h"

namespace kvtest {

// Page ids of the dialog's tabs.
inline constexpr int kLutPage = 0xD000;
inline constexpr int kColorPage = 0xD001;
inline constexpr int kUnsharpPage = 0xD002;
inline constexpr int kArtPage = 0xD003;
inline constexpr int kFramesPage = 0xD004;
inline constexpr int kTransitionsPage = 0xD005;

class EffectsDialogTest : public RunningUi {
protected:
    void SetUp() override {
        RunningUi::SetUp();
        core_.OnAction<PreviewWindowRef>(kestrava::ACTION_ATTACH_PREVIEW_WINDOW);
        core_.OnAction<PreviewWindowRef>(kestrava::ACTION_DETACH_PREVIEW_WINDOW);
        for (EffectParamDesc& effect : CanvasEffectCatalogue()) effects_.Add(std::move(effect));
    }
    void TearDown() override {
        if (dialog_ && run_.result && *run_.result == -1) {
            OnGui([&] { dialog_->EndDialog(ui::kDialogCancel); });
            run_.Wait();
        }
        OnGui([&] { dialog_.reset(); });
        RunningUi::TearDown();
    }

    // Builds the dialog and runs it modally; returns once the dialog has shown its live preview.
    template <class D = ui::CDlgEffects>
    D& Open() {
        OnGui([&] { dialog_ = std::make_unique<D>(); });
        run_ = StartModal(*dialog_);
        FlushGuiQueue();  // the dialog's own command that shows the preview
        return static_cast<D&>(*dialog_);
    }
    int Result() { return run_.Wait(); }
    // Ends the modal run (if still running) and destroys the dialog.
    void Destroy() {
        if (*run_.result == -1) {
            OnGui([&] { dialog_->EndDialog(ui::kDialogCancel); });
            run_.Wait();
        }
        OnGui([&] { dialog_.reset(); });
    }

    void Press(int id) {
        OnGui([&] { ui::SendCommand(dialog_->Handle(), static_cast<uint32_t>(id), 0, platform::ui::kNoWindow); });
    }
    ui::CPanel* Page(int id) {
        for (const auto& page : dialog_->TabbedPanel()->Pages())
            if (page->CommandId() == id) return page.get();
        return nullptr;
    }
    ui::CEffectGallery& Gallery(int id) { return dynamic_cast<ui::CEffectGallery&>(*Page(id)); }
    // The tile's index on its page by the effect's name; -1 when none.
    int TileOf(int pageId, const std::string& name) {
        int found = -1;
        OnGui([&] {
            for (int id = ui::kFirstTileId; id <= ui::kLastTileId; ++id)
                if (const ui::CControl* tile = Page(pageId)->FindControl(id); tile && tile->Text() == name) {
                    found = id;
                    break;
                }
        });
        return found;
    }
    // Clicks the tile of the effect on that page, as a user does.
    void Pick(int pageId, const std::string& name) {
        const int id = TileOf(pageId, name);
        ASSERT_NE(id, -1) << name;
        OnGui([&] { MouseClick(Page(pageId)->FindControl(id)->Handle(), {20, 20}); });
    }
    // Clicks the page's tab.
    void SwitchTo(int pageId) {
        OnGui([&] {
            for (const auto& tab : dialog_->TabbedPanel()->Tabs())
                if (tab->CommandId() == pageId) MouseClick(tab->Handle(), {10, 10});
        });
    }
    std::vector<int> CheckedTiles(int pageId) {
        std::vector<int> checked;
        OnGui([&] {
            for (int id = ui::kFirstTileId; id <= ui::kLastTileId; ++id)
                if (const ui::CControl* tile = Page(pageId)->FindControl(id); tile && tile->IsChecked())
                    checked.push_back(id);
        });
        return checked;
    }
    // "check", "slider", "range2" or "range3" for each control of the editor, in order.
    std::vector<std::string> EditorKinds() {
        std::vector<std::string> kinds;
        OnGui([&] {
            for (const auto& control : dialog_->Editor().EffectControls()) {
                if (dynamic_cast<const ui::CCheckbox*>(control.get()))
                    kinds.push_back("check");
                else if (dynamic_cast<const ui::CSliderControl*>(control.get()))
                    kinds.push_back("slider");
                else if (const auto* range = dynamic_cast<ui::CRangeControl*>(control.get()))
                    kinds.push_back("range" + std::to_string(range->Positions().size()));
            }
        });
        return kinds;
    }
    std::string EditorEffect() {
        std::string name = "(none)";
        OnGui([&] {
            if (const EffectParamDesc* effect = dialog_->Editor().Effect()) name = effect->name;
        });
        return name;
    }
    bool Visible(platform::ui::WindowHandle window) {
        bool visible = false;
        OnGui([&] { visible = platform::ui::IsWindowVisible(window); });
        return visible;
    }
    // The core's value of the effect's parameter.
    float CoreValue(const std::string& effect, size_t entry = 0) {
        float value = 0;
        OnGui([&] { value = effects_.Find(effect)->entries.at(entry).value; });
        return value;
    }
    bool CoreEnabled(const std::string& effect) {
        bool enabled = false;
        OnGui([&] { enabled = effects_.Find(effect)->enabled != 0; });
        return enabled;
    }
    // The records of every request with that code since the calls were last cleared, in order.
    template <class R>
    std::vector<R> Records(uint32_t code) const {
        std::vector<R> records;
        for (const auto& call : core_.Calls())
            if (call.code == code && call.kind == FakeCore::Kind::kCommand) records.push_back(std::any_cast<R>(call.record));
        return records;
    }
    std::vector<std::string> AppliedNames() const {
        std::vector<std::string> names;
        for (const EffectParamDesc& effect : Records<EffectParamDesc>(67)) names.push_back(effect.name);
        return names;
    }

    FakeEffects effects_{core_};
    std::unique_ptr<ui::CDlgEffects> dialog_;
    ModalRun run_;
};

}  // namespace kvtest
