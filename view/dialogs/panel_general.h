#pragma once
// The "General" page of the settings dialog: the default canvas size and frame rate, and the
// autosave, snap-to-edges and proportional-resize switches. It reads the options from the core
// when the tabbed panel shows it and writes the whole list on every Save, changed or not, so
// confirming also sets every scene's canvas to the listed size and rate. Values stay texts: the
// core reads them. UI thread only.
#include "view/panel.h"

namespace ui {

inline constexpr int kGeneralPageId = 0xD000;
inline constexpr int kCanvasSizeList = 1281;
inline constexpr int kFrameRateList = 1282;
inline constexpr int kAutosaveCheck = 1283;
inline constexpr int kSnapEdgesCheck = 1284;
inline constexpr int kProportionalCheck = 1285;

class CPanelGeneral : public CPanel {
public:
    CPanelGeneral();

    // LoadValues, then the controls' windows.
    bool ShowControls() override;
    // The item lists, then CMD_GET_OPTIONS: each answered key sets its list's text or its
    // check (checked unless the value starts with '0'); a key left out of the answer leaves its
    // control as it was.
    void LoadValues();
    // Only the check buttons react: each click toggles its own check.
    void OnCommand(WindowHandle window, int id, WindowHandle control, int notifyCode) override;
    // CMD_SET_OPTIONS with the lists' non-empty texts and the three switches as "1" or "0".
    void Save() override;
};

}  // namespace ui
