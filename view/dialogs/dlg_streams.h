#pragma once
// The drop-down "Channels" panel at the top right of the main window, under the bars: one row
// per broadcast channel, "Add channel", the restream switch and a help link. It is embedded: the
// top bar's "STREAM SETTINGS" button runs and closes it, and it stays made between runs. Adding
// and editing go to the main window (WM_EDIT_CHANNEL); deleting and switching channels go to the
// core. While shown, the canvas panel and its preview leave the panel's area unpainted.
// UI thread only.
//
//   topBar.SetChannelList(std::make_unique<ui::CDlgStreams>("https://example.org"));
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "view/dialog.h"
#include "view/dialogs/stream_list_item.h"

namespace ui {

// Control ids of the panel.
inline constexpr int kStreamsAddChannel = 4;
inline constexpr int kStreamsRestreamSwitch = 8;

class CDlgStreams : public CDialog {
public:
    // `siteAddress`: the web site's base address; the help link is its multi-streaming page.
    // Empty: the help link opens nothing.
    explicit CDlgStreams(const std::string& siteAddress);
    ~CDlgStreams() override;

    void Show(bool show) override;
    bool CreateDialogWindow() override;
    bool ShowControls() override;
    void OnCommand(WindowHandle window, int id, WindowHandle control, int notifyCode) override;

    // One row per channel, the panel sized to them and "Add channel" below the last.
    void UpdateRows();
    void UpdateOverlapRegions();
    // The row of that channel reads its channel and state again; nothing without such a row.
    void RedrawRow(int32_t index);
    // `x`: where the switch was pressed, in its client pixels. The knob at its left end opens
    // the restream parameters; the rest flips the restream option unless a broadcast runs.
    void OnRestreamSwitch(int x);

    const std::vector<std::unique_ptr<CStreamListItem>>& Rows() const { return rows_; }
    // Tests replace the modal restream parameters dialog.
    void SetRestreamParametersRunner(std::function<void()> runner) { runRestreamParameters_ = std::move(runner); }

private:
    // The restream switch remembers where it was pressed: the knob and the rest act differently.
    class CPressPointButton : public CButton {
    public:
        using CButton::CButton;
        bool OnLButtonDown(WindowHandle window, bool doubleClick, int x, int y, uint32_t keyFlags) override {
            pressX_ = x;
            return CButton::OnLButtonDown(window, doubleClick, x, y, keyFlags);
        }
        int PressX() const { return pressX_; }

    private:
        int pressX_ = 0;
    };

    uint32_t* OptionFlags() const;
    void ShowRestreamIcon(bool on);

    std::vector<std::unique_ptr<CStreamListItem>> rows_;
    bool hidQuickAdjust_ = false;
    CPressPointButton* restreamSwitch_ = nullptr;
    std::function<void()> runRestreamParameters_;
};

}  // namespace ui
