#pragma once
// The layer bar's dialog flows by command id: the main window installs this with
// CLayerBar::SetDialogFlow. Ids without a flow here do nothing. UI thread only.
namespace ui {

class CLayerBar;

void RunAddSourceFlow(CLayerBar& bar, int commandId);

}  // namespace ui
