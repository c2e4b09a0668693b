#pragma once
// One webcam tile of the add-webcam dialog: the camera's live picture on top (the core renders
// it into the tile's video window from CMD_START_SOURCE_PREVIEW until the tile goes), the
// camera's name, a resolution list and a frame-rate list, and the "Add camera" strip along the
// bottom, whose click the tile hands to the dialog as WM_COMMAND 36933 with the tile's index as
// notify code. The dialog makes it in this order: constructor, SetCapabilities, FillLists,
// CreateTile, SelectDefaults, Show. UI thread only.
#include <memory>
#include <string>
#include <vector>

#include "base/source_preview_desc.h"
#include "base/webcam_info.h"
#include "view/button.h"
#include "view/drop_down.h"
#include "view/label.h"
#include "view/window.h"

namespace ui {

inline constexpr int kCmdAddCameraStrip = 36933;

class CCamPreview : public CWindow {
public:
    CCamPreview(const std::string& name, const std::string& deviceId, const std::string& devicePath, int index);
    // Stops the preview it started (the same record), then the children and its own window go.
    ~CCamPreview() override;

    void SetCapabilities(const std::vector<WebcamInfo::Capability>& capabilities) { capabilities_ = capabilities; }
    // "%dx%d" and "%.2f" texts, each once, widest and fastest first.
    void FillLists();
    // The tile at the position in the parent, its children shown, then its preview started.
    // Nothing more when the tile's window cannot be made.
    void CreateTile(WindowHandle parent, int x, int y);
    // The first item beginning with 1280x720, 1280, 1024, 960, 848, 800 or 640 (in that order of
    // preference), and with 30, 29, 25, 24, 20 or 15 fps; a list none matches has no selection.
    void SelectDefaults();
    // The tile's choice: the resolution and frame rate chosen, each taken from the first
    // capability when its list gives nothing usable (no selection, or a text that is no size or
    // no positive finite rate), so a choice never carries zero sizes or NaN to the core.
    WebcamInfo::Capability Choice() const;

    void OnPaint(WindowHandle window) override;
    void OnCommand(WindowHandle window, int id, WindowHandle control, int notifyCode) override;

    int Index() const { return index_; }
    const std::string& Name() const { return name_; }
    const SourcePreviewDesc& Preview() const { return preview_; }
    CWindow& VideoWindow() { return *videoWindow_; }
    CDropList& ResolutionList() { return resolutionList_; }
    CDropList& FrameRateList() { return frameRateList_; }
    CButton& AddButton() { return addButton_; }

private:
    std::string name_;
    std::string deviceId_;    // the identity the core keys the preview by
    std::string devicePath_;  // the device the preview opens
    int index_;
    std::vector<WebcamInfo::Capability> capabilities_;
    std::unique_ptr<CWindow> videoWindow_;
    CButton addButton_;
    CDropList resolutionList_;
    CDropList frameRateList_;
    CLabel atLabel_;
    CLabel fpsLabel_;
    SourcePreviewDesc preview_;
    bool previewStarted_ = false;
};

}  // namespace ui
