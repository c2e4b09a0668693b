/*
 * Keeps at most one owned frame per source id and builds the frame that a layer gets over the
 * scene preview. The map's default maker is MakeLayerFrame; callers run the maker themselves and
 * hand the result to Enter.
 */
#include "view/mainwindow/layer_frame.h"

#include "view/mainwindow/app_wnd.h"
#include "view/mainwindow/frame_window.h"
#include "view/mainwindow/main_window_parts.h"
#include "view/mainwindow/text_frame_window.h"

namespace ui {

CFrameMap::CFrameMap() : maker_(MakeLayerFrame) {}

CFrameMap::~CFrameMap() = default;

IFrameWindow* CFrameMap::Find(const std::string& id) const {
    const auto it = frames_.find(id);
    return it == frames_.end() ? nullptr : it->second.get();
}

IFrameWindow* CFrameMap::Enter(const std::string& id, std::unique_ptr<IFrameWindow> frame) {
    // For a new id this makes an empty slot. For a known id the assignment below destroys the old
    // frame, so pointers an earlier Find returned for it become invalid.
    std::unique_ptr<IFrameWindow>& slot = frames_[id];
    slot = std::move(frame);
    return slot.get();
}

void CFrameMap::Erase(const std::string& id) { frames_.erase(id); }

std::unique_ptr<IFrameWindow> MakeLayerFrame(const SourceDesc& record, const WindowRect& previewRect,
                                             const CornerRadii& previewRadii, WindowHandle owner) {
    CAppWnd* main = MainWindow();
    if (!main) return nullptr;
    const WindowHandle preview = main->CanvasPanel().Preview().Handle();
    if (record.kind == kSourceText) {
        auto frame = std::make_unique<CTextFrameWindow>();
        if (!frame->CreateFrame(preview, owner, previewRect)) return nullptr;
        return frame;
    }
    auto frame = std::make_unique<CFrameWindow>();
    // Turns edges into origin and size: left 10 and right 110 give x 10 and width 100.
    const FrameGeometry geometry{previewRect.left, previewRect.top, previewRect.right - previewRect.left,
                                 previewRect.bottom - previewRect.top, previewRadii};
    if (!frame->CreateForLayer(preview, owner, geometry)) return nullptr;
    return frame;
}

}  // namespace ui
