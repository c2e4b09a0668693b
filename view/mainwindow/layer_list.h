#pragma once
// The rows of one layer list of the layer bar: the media list (kind 0) shows the active scene's
// video sources, the audio list (kind 1) its audio sources. The list keeps no model: every
// rebuild reads the scene's sources from the core, deletes the rows whose source is gone, reuses
// the others by position (a row whose record changed gets the new copy and is redrawn) and
// keeps the selected layer by its source id. It owns the selection rule: at most one
// remembered row, chosen by a click; a click on it again deselects it; only visible layers are
// selectable. The media list also tells the scene preview and the scene bar about changes.
// UI thread only.
#include <memory>
#include <string>
#include <vector>

#include "view/mainwindow/layer_list_item.h"
#include "view/window.h"

namespace ui {

class CScenePreview;

inline constexpr int kMediaList = 0;
inline constexpr int kAudioList = 1;

class CLayerList : public CWindow {
public:
    explicit CLayerList(int listKind);
    ~CLayerList() override;

    // Every redraw request of a list is a rebuild.
    void Redraw() override { Rebuild(); }
    void Rebuild();
    void ClearSelection();
    // The source id of the first selected row, or empty text.
    std::string GetSelectedId() const;
    // Clears the selection, then selects the first row whose source id is exactly `id`; the
    // row is not remembered, so a later click on it keeps it selected.
    void SelectById(const std::string& id);

    // The windows the media list tells about changes; kNoWindow or null while that part of the
    // main window is not built (what is meant for it is dropped).
    void SetNeighbours(WindowHandle sceneBar, CScenePreview* preview) { sceneBar_ = sceneBar, preview_ = preview; }
    // The layer bar's frames, which media rows own while they exist; null: rows without frames.
    void SetFrameMap(CFrameMap* frames) { frames_ = frames; }
    int ListKind() const { return listKind_; }
    const std::vector<std::unique_ptr<CLayerListItem>>& Rows() const { return rows_; }

    void OnPaint(WindowHandle window) override;
    bool OnLButtonUp(WindowHandle window, int x, int y, uint32_t keyFlags) override;
    void OnMouseMove(WindowHandle window, int x, int y, uint32_t keyFlags) override;
    void OnCommand(WindowHandle window, int id, WindowHandle control, int notifyCode) override;
    LResult OnMessage(WindowHandle window, uint32_t message, WParam wParam, LParam lParam) override;

private:
    void SetRowSelected(CLayerListItem& row, bool selected);
    // A reused row takes the record now at its position: its frame, menu and look follow.
    void TakeChangedRecord(CLayerListItem& row, const SourceDesc& record);
    // The media list's news for the scene bar and the scene preview.
    void PostLayersEdited() const;

    std::vector<std::unique_ptr<CLayerListItem>> rows_;
    int listKind_;
    WindowHandle rememberedRow_ = platform::ui::kNoWindow;
    WindowHandle sceneBar_ = platform::ui::kNoWindow;
    CScenePreview* preview_ = nullptr;
    CFrameMap* frames_ = nullptr;
};

}  // namespace ui
