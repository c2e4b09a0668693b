#pragma once
// The layer bar's add-source flows that need a dialog or a file chooser, by the menu entry's
// command id; the main window installs it with CLayerBar::SetDialogFlow. The bar tells the scene
// bar afterwards itself. Ids without a flow do nothing. UI thread only.
namespace ui {

class CLayerBar;

void RunAddSourceFlow(CLayerBar& bar, int commandId);

}  // namespace ui
