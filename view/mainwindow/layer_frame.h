#pragma once
// The layer frames on the scene preview as their owner, the layer row, sees them: the records a
// frame's requests carry, the operations the row calls, and the map that keeps one frame per
// source id across rebuilds of the layer lists. A frame never calls the core: it sends or posts
// the WM_FRAME_* messages to its owner window. UI thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "base/source_desc.h"
#include "base/text_format.h"
#include "view/window.h"

namespace ui {

// What WM_FRAME_RESIZED and WM_FRAME_MOVED carry, in preview pixels: the frame posts a copy of
// it as the message's own block (never the address of its live record, which a later drag step
// would overwrite before the owner reads it).
struct FrameGeometry {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    CornerRadii radii{};  // top-left, top-right, bottom-right, bottom-left
};

// WM_FRAME_GET_MEDIA_TIME and WM_FRAME_SET_MEDIA_TIME, milliseconds.
struct FrameMediaTime {
    uint32_t duration = 0;
    uint32_t position = 0;
};

// WM_FRAME_GET_PLAY_FLAGS.
struct FramePlayFlags {
    uint8_t paused = 0;
    uint8_t looping = 0;
    uint8_t running = 0;
};

class IFrameWindow : public CWindow {
public:
    // The layer rectangle in canvas pixels; the frame maps it onto the preview.
    virtual void PlaceOnCanvas(const Bounds& canvasRect) = 0;
    // The play and loop controls of a video file.
    virtual void SetMediaControls(bool mediaControls) = 0;
    // The window that receives the frame's requests.
    virtual void SetOwner(WindowHandle owner) = 0;
    // The layer's source size in its own pixels, for proportional resizing; 0 turns that off.
    virtual void SetSourceSize(int width, int height) = 0;
};

// What the frame of a text layer adds to IFrameWindow: a toolbar for the look and an in-place
// editor for the text. The text frame is both; its row reaches this part with a cast.
class ITextFrameWindow {
public:
    virtual ~ITextFrameWindow() = default;
    virtual void UpdateToolbar(const TextFormat& format) = 0;
    virtual std::string EditorText() const = 0;
    virtual void SetEditorText(const std::string& text) = 0;
    virtual void HideEditor() = 0;
    // When the frame hid its layer while the editor was open: clears that mark and answers
    // whether the layer was visible before; nothing otherwise.
    virtual std::optional<bool> TakeHiddenForEditing() = 0;
};

// Source id (compared exactly) to the frame of that layer, at most one each. The map owns the
// frames; it lives as long as the layer bar, so frames outlive the rows that own them.
class CFrameMap {
public:
    // Makes the frame of a layer over the scene preview: the preview rectangle and radii are the
    // record's layer rectangle and radii mapped onto the preview; null when none can be made.
    using Maker = std::function<std::unique_ptr<IFrameWindow>(const SourceDesc& record, const WindowRect& previewRect,
                                                              const CornerRadii& previewRadii, WindowHandle owner)>;

    // Starts with MakeLayerFrame.
    CFrameMap();
    ~CFrameMap();
    CFrameMap(const CFrameMap&) = delete;
    CFrameMap& operator=(const CFrameMap&) = delete;

    void SetMaker(Maker maker) { maker_ = std::move(maker); }
    const Maker& GetMaker() const { return maker_; }

    IFrameWindow* Find(const std::string& id) const;
    // Enters the frame under the id; a frame held before under it is deleted.
    IFrameWindow* Enter(const std::string& id, std::unique_ptr<IFrameWindow> frame);
    void Erase(const std::string& id);

private:
    std::map<std::string, std::unique_ptr<IFrameWindow>> frames_;
    Maker maker_;
};

// The frame a layer gets over the main window's scene preview: a text frame for a text layer,
// else a media frame with the radii; null without a main window or when no window can be made.
std::unique_ptr<IFrameWindow> MakeLayerFrame(const SourceDesc& record, const WindowRect& previewRect,
                                             const CornerRadii& previewRadii, WindowHandle owner);

}  // namespace ui
