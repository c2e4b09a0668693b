/*
 * Drives the channel panel by asking the core for its state each time instead of keeping a copy:
 * UpdateRows reads the channel count, and OptionFlags hands out the live option bits. Show works
 * in a fixed order: rows and size first, then the window's visibility, then the holes in the
 * canvas windows. OnCommand receives the presses of buttons and rows; edits are posted to the main
 * window, while removals go straight to the core and are followed by a fresh UpdateRows.
 */
#include "view/dialogs/dlg_streams.h"

#include <algorithm>

#include "base/protocol/codes.h"
#include "base/protocol/private_messages.h"
#include "platform/ui/message_box.h"
#include "platform/ui/messages.h"
#include "project/app_options.h"
#include "view/dialogs/dlg_restream.h"
#include "view/mainwindow/app_wnd.h"
#include "view/percent_scale.h"
#include "view/view.h"

namespace ui {

namespace pui = platform::ui;

namespace {

constexpr int kPanelWidth = 304;
constexpr int kHelpId = 8193;
constexpr int kKnobWidth = 20;

std::vector<ControlTemplate> StreamsTemplates() {
    return {
        {kControlLabel, "Channels", kFirstHeadlineId, {16, 16, 120, 24}},
        {kControlButton, "", kStreamsRestreamSwitch, {178, 16, 90, 24}},
        {kControlButton, "", kHelpId, {274, 21, 14, 14}},
        {kControlButton, "Add channel", kStreamsAddChannel, {16, 72, 272, 32}},
    };
}

CAppWnd* MainWindow() { return g_view ? dynamic_cast<CAppWnd*>(g_view->GetMainWindow()) : nullptr; }

int WindowHeight(const CWindow& window) { return window.Handle() ? window.GetBoundsInParent().height : 0; }

}  // namespace

CDlgStreams::CDlgStreams(const std::string& siteAddress) {
    SetName("Channels");
    SetRequestedSize(kPanelWidth, 120);
    SetFlags(kDialogNoTitle | kDialogNoCloseButton | kDialogNoFrame | kDialogEmbedded);
    backgroundColorId_ = 19;
    if (!siteAddress.empty()) SetLinkAddress(siteAddress + "/help/multi-streaming/");
    SetTemplates(StreamsTemplates());
    CreateControls();
    // The switch tells where it was pressed: its knob opens the restream parameters.
    auto restreamSwitch = std::make_unique<CPressPointButton>(kStreamsRestreamSwitch);
    // A borrowed pointer, taken before the move below empties the local one; the dialog owns the
    // button. ShowControls and OnCommand use it without a null check.
    restreamSwitch_ = restreamSwitch.get();
    if (CControl* templated = FindControl(kStreamsRestreamSwitch)) {
        ControlLayout layout;
        templated->GetLayout(layout);
        restreamSwitch->SetLayout(layout);
    }
    SetControl(kStreamsRestreamSwitch, std::move(restreamSwitch));
    runRestreamParameters_ = [] {
        CDlgRestream dialog;
        dialog.DoModal();
    };
}

CDlgStreams::~CDlgStreams() { rows_.clear(); }

// A write through this pointer changes the option itself. Null without a view, when the command
// fails or when it gives no object; ShowControls then shows restreaming as off and
// OnRestreamSwitch changes nothing.
uint32_t* CDlgStreams::OptionFlags() const {
    CAppOptions* options = nullptr;
    if (!g_view || !g_view->DoCommand(kestrava::CMD_GET_OPTIONS_OBJECT, &options) || !options) return nullptr;
    return &options->flags;
}

bool CDlgStreams::CreateDialogWindow() {
    if (CAppWnd* main = MainWindow()) {
        const auto client = pui::GetClientRect(main->Handle());
        const int top = WindowHeight(main->TitleBar()) + WindowHeight(main->TopBar());
        const int right = (client ? client->width : 0) - ScaledByDpi(16);
        const int left = right - ScaledByDpi(kPanelWidth);
        // The client width is in pixels while SetPosition gets unscaled units, hence the division.
        // At 100 percent a client width of 1280 gives right 1264 and left 960.
        const double scale = g_dpiScale / 100.0;
        SetPosition(static_cast<int>(left / scale), static_cast<int>(top / scale));
    }
    return CDialog::CreateDialogWindow();
}

bool CDlgStreams::ShowControls() {
    const bool shown = CDialog::ShowControls();
    const uint32_t* flags = OptionFlags();
    if (auto* add = dynamic_cast<CButton*>(FindControl(kStreamsAddChannel))) {
        add->SetBackgroundColor(30);
        add->SetAlignment(kAlignCentre);
    }
    restreamSwitch_->SetBackgroundColor(19);
    restreamSwitch_->SetAlignment(kAlignRight);
    restreamSwitch_->SetFontId(69);
    ShowRestreamIcon(flags && (*flags & CAppOptions::kRestream));
    if (auto* help = dynamic_cast<CButton*>(FindControl(kHelpId))) {
        help->SetBackgroundColor(19);
        help->SetIconName("IDI_HELP_12x12");
        help->SetIconPlacement(kIconCentred);
    }
    return shown;
}

void CDlgStreams::ShowRestreamIcon(bool on) {
    restreamSwitch_->SetIconName(on ? "IDI_RESTREAM_ON" : "IDI_RESTREAM_OFF");
    restreamSwitch_->SetIconPlacement(kIconCentred);
    restreamSwitch_->Redraw();
}

void CDlgStreams::Show(bool show) {
    // The quick-adjust window would cover the list: it steps aside while the list shows.
    CAppWnd* main = MainWindow();
    const WindowHandle adjust = main ? main->CanvasPanel().QuickAdjustWindow().Handle() : pui::kNoWindow;
    if (show) {
        if (adjust != pui::kNoWindow && pui::IsWindowVisible(adjust)) {
            main->CanvasPanel().QuickAdjustWindow().Show(false);
            // Remembers that the panel did the hiding, so that closing brings back only a window
            // that was showing before.
            hidQuickAdjust_ = true;
        }
        UpdateRows();
    } else if (hidQuickAdjust_) {
        hidQuickAdjust_ = false;
        if (adjust != pui::kNoWindow) main->CanvasPanel().QuickAdjustWindow().Show(true);
    }
    // Comes before UpdateOverlapRegions, which asks the window whether it is visible.
    if (window_ != pui::kNoWindow) pui::ShowWindow(window_, show);
    UpdateOverlapRegions();
}

void CDlgStreams::UpdateRows() {
    int32_t count = 0;
    if (g_view) g_view->DoCommand(kestrava::CMD_GET_CHANNEL_COUNT, &count);
    const int n = std::max(count, 0);
    // Each row takes 68, each gap between rows 16, and 120 go to the header and the add button.
    // Three channels at 100 percent give 204 + 32 + 120 = 356; none gives 120, the height the
    // constructor asks for.
    const int height = ScaledByDpi(68) * n + (n < 2 ? 0 : (n - 1) * ScaledByDpi(16)) + ScaledByDpi(120);
    if (window_ != pui::kNoWindow) {
        const Bounds bounds = GetBoundsInParent();
        pui::SetWindowBounds(window_, {bounds.x, bounds.y, ScaledByDpi(kPanelWidth), height});
    }
    if (CControl* add = FindControl(kStreamsAddChannel); add && add->Handle() != pui::kNoWindow) {
        const Bounds bounds = add->GetBoundsInParent();
        // Measured from the bottom: 48 less the button's height of 32 leaves a margin of 16.
        // Without rows this is 120 - 48 = 72, the y of its template.
        pui::SetWindowBounds(add->Handle(), {ScaledByDpi(16), height - ScaledByDpi(48), bounds.width, bounds.height});
    }
    while (static_cast<int>(rows_.size()) > n) rows_.pop_back();
    while (static_cast<int>(rows_.size()) < n)
        rows_.push_back(std::make_unique<CStreamListItem>(window_, static_cast<int32_t>(rows_.size())));
    // Rows are tied to positions, not to channels. Removing channel 0 of three drops the last row
    // object; the two left are numbered 0 and 1 and redrawn, because the channels have moved up by
    // one.
    for (size_t i = 0; i < rows_.size(); ++i) {
        rows_[i]->SetRowIndex(static_cast<int32_t>(i));
        rows_[i]->Redraw();
    }
    UpdateOverlapRegions();
}

void CDlgStreams::RedrawRow(int32_t index) {
    if (index >= 0 && index < static_cast<int32_t>(rows_.size())) rows_[static_cast<size_t>(index)]->Redraw();
}

void CDlgStreams::UpdateOverlapRegions() {
    CAppWnd* main = MainWindow();
    if (!(flags_ & kDialogEmbedded) || !main || window_ == pui::kNoWindow) return;
    const bool visible = pui::IsWindowVisible(window_);
    const Bounds panel = GetBoundsInParent();
    CWindow& canvas = main->CanvasPanel();
    for (CWindow* window : {static_cast<CWindow*>(&canvas), static_cast<CWindow*>(&main->CanvasPanel().Preview())}) {
        if (window->Handle() == pui::kNoWindow) continue;
        // Stays a default rectangle while the panel is hidden or when the coordinates can't be
        // converted. It is set even then, to replace the hole of an earlier showing.
        pui::Rect hole;
        if (visible) {
            // The panel's rectangle in the window's own client coordinates.
            const auto topLeft = pui::ClientToScreen(main->Handle(), {panel.x, panel.y});
            const auto inWindow = topLeft ? pui::ScreenToClient(window->Handle(), *topLeft) : std::nullopt;
            if (inWindow) hole = {inWindow->x, inWindow->y, panel.width, panel.height};
        }
        pui::SetWindowHole(window->Handle(), hole);
    }
    canvas.Redraw();
}

void CDlgStreams::OnRestreamSwitch(int x) {
    // The knob is tested before the streaming state, so its dialog opens during a broadcast too.
    // At 100 percent x = 20 still belongs to the knob and 21 flips the option.
    if (x <= ScaledByDpi(kKnobWidth)) {
        if (runRestreamParameters_) runRestreamParameters_();
        return;
    }
    uint8_t streaming = 0;
    if (g_view) g_view->DoCommand(kestrava::CMD_IS_STREAMING, &streaming);
    if (streaming) {
        pui::MessageBox(window_, "You can't enable or disable restreaming mode during a streaming session.", "Kestrava",
                        pui::MB_ICONINFORMATION);
        return;
    }
    uint32_t* flags = OptionFlags();
    if (!flags) return;
    *flags ^= CAppOptions::kRestream;
    ShowRestreamIcon(*flags & CAppOptions::kRestream);
}

void CDlgStreams::OnCommand(WindowHandle window, int id, WindowHandle control, int notifyCode) {
    // Posted, not sent: the call returns at once, so Close runs before the main window handles the
    // message. The index -1 asks for a new channel.
    const auto postEdit = [](int64_t index) {
        if (g_view)
            pui::PostMessage(g_view->GetMainWindowHandle(), WM_EDIT_CHANNEL, static_cast<pui::WParam>(index), 0);
    };
    switch (id) {
    case kStreamsAddChannel:
        postEdit(-1);
        Close();
        break;
    case kRowGear:
        postEdit(notifyCode);
        Close();
        break;
    case kRowTrash: {
        // Rows report their index in the notify code. UpdateRows then reads the count again, so a
        // removal the core did not carry out leaves the number of rows as it was.
        int32_t index = notifyCode;
        if (g_view) g_view->DoCommand(kestrava::CMD_REMOVE_CHANNEL, &index);
        UpdateRows();
        break;
    }
    case kRowSlider: break;
    case kStreamsRestreamSwitch: OnRestreamSwitch(restreamSwitch_->PressX()); break;
    default: CDialog::OnCommand(window, id, control, notifyCode);
    }
}

}  // namespace ui
