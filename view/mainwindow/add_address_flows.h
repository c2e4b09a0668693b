#pragma once
// The layer bar's flows for sources reached by an address: "Browser" runs "Add Browser" and adds
// the page with ACTION_ADD_URL, "IP Camera" runs "Add IP Camera" and adds the camera with
// ACTION_ADD_IPCAM. On a confirmed dialog the media list is rebuilt and the new layer selected
// (nothing is selected when the core refused the address); a cancelled dialog adds nothing. The
// bar tells the scene bar itself. UI thread only.
namespace ui {

class CLayerBar;

void AddBrowser(CLayerBar& bar);
void AddIpCamera(CLayerBar& bar);

}  // namespace ui
