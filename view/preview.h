#pragma once
// The picture tiles of the effect galleries and the live-preview window of a source.
//
// CPreview shows a 16:9 picture (a PreviewImage, scaled to the tile's width) with its caption
// centred below it. Checked, the tile is filled with the accent colour: the chosen entry of a
// gallery. A tile whose text begins with "custom" (any case) is the gallery's custom entry: it
// shows a plus sign until it is checked, and unchecking it forgets its picture. A tile without
// pixels shows a grey placeholder. Releasing the mouse on a tile sends the parent WM_COMMAND
// with 1536 in the low word and the tile's command id in the high word (galleries number their
// tiles from 1536 on), lParam the tile's window. UI thread only.
//
// CVideoContextPreview is a window the core renders a source's live preview into; its owner
// creates the window and starts the preview. Destroying it stops that preview first.
#include <string>

#include "base/preview_image.h"
#include "view/control.h"

namespace ui {

// The command of a click on a preview tile.
inline constexpr uint32_t kPreviewClicked = 1536;

class CPreview : public CControl {
public:
    CPreview();
    ~CPreview() override;

    using CControl::Create;
    bool Create(WindowHandle parent, const Bounds& bounds) override;
    // Unchecking a custom entry also frees its picture.
    void SetChecked(bool checked) override;
    void OnPaint(WindowHandle window) override;
    bool OnLButtonUp(WindowHandle window, int x, int y, uint32_t keyFlags) override;

    // A copy of the picture (without pixels when the source has none), then repainted.
    virtual void SetPicture(const PreviewImage& picture);
    // No pixels and size 0 x 0, then repainted.
    virtual void ClearPicture();

    const PreviewImage& Picture() const { return picture_; }
    // The text begins with "custom", compared without regard to case.
    bool IsCustomEntry() const;

private:
    void DrawPlaceholder(QPainter& painter, int width, int height) const;
    void FreePicture();

    PreviewImage picture_;
};

class CVideoContextPreview : public CWindow {
public:
    CVideoContextPreview();
    // With a window: sends CMD_STOP_SOURCE_PREVIEW for it, then the window goes.
    ~CVideoContextPreview() override;

    const std::string& SourceId() const { return sourceId_; }
    void SetSourceId(const std::string& id) { sourceId_ = id; }

private:
    std::string sourceId_;
};

}  // namespace ui
