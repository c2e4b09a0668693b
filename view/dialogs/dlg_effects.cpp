/*
 * Hosts the canvas effect pages beside a live preview and an effect editor. The core supplies the
 * effect list when the dialog is shown, the pages are built from it, and their change messages are
 * passed on to the editor. Closing either saves every page or reverts every page, and settled_
 * records that this has been decided so that OnClosed does not revert afterwards. The preview
 * window is attached to the core on creation and detached in the destructor.
 */
#include "view/dialogs/dlg_effects.h"

#include <memory>
#include <vector>

#include "base/effect_param_desc.h"
#include "base/preview_window_ref.h"
#include "base/protocol/codes.h"
#include "base/protocol/private_messages.h"
#include "view/button.h"
#include "view/dialogs/effect_gallery.h"
#include "view/dialogs/panel_luts.h"
#include "view/dialogs/panel_transitions.h"
#include "view/mainwindow/core_requests.h"
#include "view/theme.h"

namespace ui {

namespace pui = platform::ui;
using namespace kestrava;

namespace {

constexpr int kMarginSize = 105;
constexpr int kGapSize = 103;
constexpr int kPreviewWidth = 320;
constexpr int kPreviewHeight = 180;
constexpr int kButtonHeight = 32;
constexpr int kResetButtonColor = 24;
constexpr int kTabColumnWidth = 200;
constexpr int kResetButtonSize = 24;

// 96-DPI layout: W = H = 12, the size of theme size 105 at 96 DPI.
constexpr int kW = 12;
constexpr int kH = 12;
constexpr int kDialogWidth = 6 * kW + kPreviewWidth + 684;
constexpr int kDialogHeight = 14 * kH + 504;
// Two margins and the button height above the bottom edge: 672 - (24 + 32) = 616.
constexpr int kButtonY = kDialogHeight - (2 * kH + kButtonHeight);

// g_dpiScale is a percentage: at 150 a value of 32 becomes 48. Fractions are cut off.
int Scaled(int value) { return static_cast<int>(value * g_dpiScale / 100.0); }

std::unique_ptr<CEffectGallery> GalleryOf(std::unique_ptr<CEffectGallery> page,
                                          const std::vector<EffectParamDesc>& effects) {
    // Only effects of the page's own category go in, and all of them before the tiles are built.
    for (const EffectParamDesc& effect : effects)
        if (effect.category == page->Category()) page->AddEffect(effect);
    page->BuildGalleryTiles();
    return page;
}

template <class Page>
std::unique_ptr<Page> ChoicePageOf(std::unique_ptr<Page> page, const std::vector<EffectParamDesc>& effects) {
    // The tiles are made from the description TakeEffect keeps, so it must come first.
    page->TakeEffect(effects);
    page->BuildTiles();
    return page;
}

}  // namespace

CDlgEffects::CDlgEffects() {
    name_ = "Canvas Effects";
    SetRequestedSize(kDialogWidth, kDialogHeight);
    SetTemplates({
        {kControlTabbedPanel, "Canvas Effects", static_cast<int16_t>(kEffectsTabbedPanelId), {2, 2, 4 * kW + 680, 14 * kH + 500}},
        {kControlButton, "Save and close", 1, {kDialogWidth - 3 * kW - 240, kButtonY, 120, kButtonHeight}},
        {kControlButton, "Cancel", 2, {kDialogWidth - 2 * kW - 120, kButtonY, 120, kButtonHeight}},
    });
    CreateControls();
}

CDlgEffects::~CDlgEffects() {
    // No window renderer may outlive the window it draws into.
    if (previewAttached_) {
        PreviewWindowRef ref{"", livePreview_.Handle()};
        CoreAction(ACTION_DETACH_PREVIEW_WINDOW, &ref);
    }
    // Sent even when no preview was attached, and after the detach.
    CoreCommand(CMD_EFFECTS_DIALOG_CLOSED);
}

CTabbedPanel* CDlgEffects::TabbedPanel() const {
    return dynamic_cast<CTabbedPanel*>(FindControl(kEffectsTabbedPanelId));
}

bool CDlgEffects::CreateDialogWindow() {
    if (!CDialog::CreateDialogWindow()) return false;
    // Without a theme the margins and the gap are 0, and the layout still works.
    const ThemeSize margin = theme_ ? theme_->GetSize(kMarginSize) : ThemeSize{};
    const int gap = theme_ ? theme_->GetSize(kGapSize).cy : 0;
    const pui::Rect client = pui::GetClientRect(window_).value_or(pui::Rect{});
    // Measured from the right edge: in a client area 1076 wide at 100 percent with margins of 12,
    // x is 1076 - 24 - 320 = 732, just right of the tabbed panel, which ends at 730.
    const Bounds preview{client.width - 2 * margin.cx - Scaled(kPreviewWidth), 6 * margin.cy, Scaled(kPreviewWidth),
                         Scaled(kPreviewHeight)};
    livePreview_.SetBackgroundColor(11);
    livePreview_.SetHighlightColorId(11);
    // Created without the visible style, so it stays hidden until OnCommand receives
    // kCmdShowLivePreview.
    if (livePreview_.Create(window_, "Static", pui::WS_CHILD, &preview, "Live Preview", 0)) {
        PreviewWindowRef ref{"", livePreview_.Handle()};
        CoreAction(ACTION_ATTACH_PREVIEW_WINDOW, &ref);
        // Set only when the window exists, so the destructor detaches only what was attached.
        previewAttached_ = true;
    }
    const int editorY = preview.y + preview.height + gap;
    // The editor takes the height left between the preview and the button row: one margin above
    // the buttons and two below them.
    editor_.Create(window_, {preview.x, editorY, preview.width,
                             client.height - 3 * margin.cy - Scaled(kButtonHeight) - editorY});
    return true;
}

bool CDlgEffects::ShowControls() {
    CTabbedPanel* panel = TabbedPanel();
    // Without the tabbed panel there is nowhere to put pages, so the core is not asked for
    // effects.
    if (!panel) return CDialog::ShowControls();
    std::vector<EffectParamDesc> effects;
    CoreCommand(CMD_LIST_CANVAS_EFFECTS, &effects);

    const auto addPage = [panel](std::unique_ptr<CPanel> page) {
        // The controls are created while the page is still owned here; the next line gives it
        // away.
        page->CreateControls();
        panel->AddPage(std::move(page));
    };
    addPage(ChoicePageOf(std::make_unique<CPanelLuts>(), effects));
    addPage(GalleryOf(std::make_unique<CPanelColor>(), effects));
    addPage(GalleryOf(std::make_unique<CPanelUnsharp>(), effects));
    addPage(GalleryOf(std::make_unique<CPanelArt>(), effects));
    addPage(GalleryOf(std::make_unique<CPanelFrames>(), effects));
    if (FindControl(1)) {
        auto reset = std::make_unique<CButton>(kCmdResetEffects);
        reset->SetIconName("IDI_RESET");
        reset->SetIconPlacement(kIconCentred);
        reset->SetBackgroundColor(kResetButtonColor);
        const int size = Scaled(kResetButtonSize);
        // Centred in the tab column: (200 - 24) / 2 = 88 at 100 percent. The values are scaled
        // here already, unlike those in the constructor's templates.
        reset->SetLayout({(Scaled(kTabColumnWidth) - size) / 2, Scaled(kButtonY), size, size});
        panel->AddExtraControl(std::move(reset));
    }
    addPage(ChoicePageOf(std::make_unique<CPanelTransitions>(), effects));

    const bool shown = CDialog::ShowControls();
    // Shown once the dialog is on screen, so the core never draws into a window not yet there.
    pui::PostMessage(window_, pui::WM_COMMAND, 0x05990599, 0);
    return shown;
}

void CDlgEffects::OnCommand(WindowHandle window, int id, WindowHandle control, int notifyCode) {
    if (window == window_ && id == kCmdShowLivePreview) {
        livePreview_.Show(true);
        return;
    }
    if (window == window_ && id == kCmdResetEffects) {
        ResetEffects();
        return;
    }
    CDialog::OnCommand(window, id, control, notifyCode);
}

LResult CDlgEffects::OnMessage(WindowHandle, uint32_t message, WParam wParam, LParam lParam) {
    if (message != WM_PANEL_CHANGED) return 0;
    // Changes reported while ResetEffects runs must not bring the editor back; they are still
    // forwarded to it.
    editor_.Show(!resetting_);
    pui::SendMessage(editor_.Handle(), WM_PANEL_SET_EFFECT, wParam, lParam);
    return 1;
}

void CDlgEffects::Cancel() {
    RevertPages();
    // Goes to the base class directly, because this class's EndDialog would save the pages just
    // reverted.
    CDialog::EndDialog(kDialogCancel);
}

void CDlgEffects::EndDialog(int code) {
    // Marks the outcome as decided before the dialog ends, so OnClosed does not undo what the
    // pages save.
    settled_ = true;
    if (CTabbedPanel* panel = TabbedPanel())
        for (const auto& page : panel->Pages()) page->Save();
    CDialog::EndDialog(code);
}

void CDlgEffects::OnClosed() {
    // Covers a window that goes away without passing through Cancel or EndDialog: the changes are
    // taken back as if cancelled.
    if (!settled_) RevertPages();
}

void CDlgEffects::RevertPages() {
    settled_ = true;
    if (CTabbedPanel* panel = TabbedPanel())
        for (const auto& page : panel->Pages()) page->Revert();
}

void CDlgEffects::ResetEffects() {
    CoreCommand(CMD_RESET_CANVAS_EFFECTS);
    // Set before the pages are touched, since resetting them may report changes that would
    // otherwise show the editor through OnMessage.
    resetting_ = true;
    editor_.Show(false);
    if (CTabbedPanel* panel = TabbedPanel()) {
        for (const auto& page : panel->Pages()) {
            // Pages that are neither a gallery nor the CPanelLuts page, such as the transitions
            // page, are passed over and keep their tiles as they are.
            if (auto* gallery = dynamic_cast<CEffectGallery*>(page.get()))
                gallery->ResetGallery();
            else if (auto* luts = dynamic_cast<CPanelLuts*>(page.get()))
                luts->ResetToFirstItem();
        }
    }
    resetting_ = false;
}

}  // namespace ui
