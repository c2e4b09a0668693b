#pragma once
// The add-webcam dialog: one live tile (CCamPreview) per webcam the active scene does not use
// yet, four to a row, each with its own resolution and frame-rate lists. A tile's "Add camera"
// strip ends the dialog with 1 and that camera; GetSelection then gives the camera's record as
// the core listed it with the tile's size and rate. The layer bar's web-camera entry runs it
// modally and sends ACTION_ADD_WEBCAM with the selection.
//
// The product's own virtual camera (a name containing "Kestrava") is never offered, nor a
// device the scene already shows (matched by device path). DoModal gives 0 without showing
// anything when the core does not answer, lists no camera ("No webcams found in the system.")
// or every camera is in use ("All available webcams are already used."). Every tile's preview
// stops before DoModal returns, whichever way the dialog ended. UI thread only.
//
//   CDlgAddCamera dialog;
//   if (dialog.DoModal() == 1) { WebcamInfo camera; dialog.GetSelection(camera); ... }
#include <memory>
#include <vector>

#include "base/webcam_info.h"
#include "view/dialogs/cam_preview.h"
#include "view/dialogs/pick_dialog.h"

namespace ui {

class CDlgAddCamera : public CPickDialog {
public:
    CDlgAddCamera();
    ~CDlgAddCamera() override;

    bool ShowControls() override;
    void OnCommand(WindowHandle window, int id, WindowHandle control, int notifyCode) override;
    // Deletes the tiles: their previews stop.
    void OnClosed() override;

    // Copies the result into `selection` and gives it back; meaningful after DoModal gave 1.
    WebcamInfo& GetSelection(WebcamInfo& selection) const;

    const std::vector<WebcamInfo>& Webcams() const { return webcams_; }
    const std::vector<std::unique_ptr<CCamPreview>>& Tiles() const { return tiles_; }

private:
    void DeleteTiles();

    std::vector<WebcamInfo> webcams_;
    std::vector<WebcamInfo> sceneWebcams_;
    std::vector<std::unique_ptr<CCamPreview>> tiles_;
    WebcamInfo result_{{}, {}, {}, 0, 0, 0, 0.0f, {}};
};

}  // namespace ui
