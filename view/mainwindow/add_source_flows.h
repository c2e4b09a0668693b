#pragma once
// The add-source flows of the layer bar that open a dialog or a file chooser, by the menu's
// command id; the main window installs it as the bar's dialog flow. Ids without a flow here do
// nothing. UI thread only.
namespace ui {

class CLayerBar;

void RunAddSourceFlow(CLayerBar& bar, int commandId);

}  // namespace ui
