#include "view/mainwindow/layer_frame.h"

namespace ui {

CFrameMap::CFrameMap() = default;

CFrameMap::~CFrameMap() = default;

IFrameWindow* CFrameMap::Find(const std::string& id) const {
    const auto it = frames_.find(id);
    return it == frames_.end() ? nullptr : it->second.get();
}

IFrameWindow* CFrameMap::Enter(const std::string& id, std::unique_ptr<IFrameWindow> frame) {
    std::unique_ptr<IFrameWindow>& slot = frames_[id];
    slot = std::move(frame);
    return slot.get();
}

void CFrameMap::Erase(const std::string& id) { frames_.erase(id); }

}  // namespace ui
