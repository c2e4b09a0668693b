#pragma once
// One row of a layer list: the icon of its source's kind, the layer's display name, a
// visibility button and a menu button, over a copy of the layer's SourceDesc. The row owns the
// layer's frame on the scene preview (kept in the layer bar's frame map, so it outlives the
// row): it shows the frame while selected, answers the frame's requests with commands to the
// core and carries out the commands of the text frame's toolbar and editor. Its menu edits the
// layer (delete, webcam settings, the "Mirror" and "Flip" effects, fit, up and down). A click
// reports itself to the list (WM_COMMAND 36924), which decides the selection. Rows are made,
// reused and deleted by their list only. UI thread only.
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "base/effect_param_desc.h"
#include "base/source_desc.h"
#include "view/button.h"
#include "view/mainwindow/layer_frame.h"
#include "view/mainwindow/layer_row_ids.h"

class QRect;

namespace ui {

class CLayerListItem : public CButton {
public:
    // `frames` may be null: the row then has no frame.
    CLayerListItem(const SourceDesc& record, CFrameMap* frames);
    // Hides the layer's frame; deletes it when no scene has the source any more.
    ~CLayerListItem() override;

    // The row at its placement in the list, its buttons and menu, and for a video layer a new
    // frame; shown. False when the row's window could not be made.
    using CButton::Create;
    virtual bool Create(WindowHandle list);
    virtual void UpdateState();
    virtual void CreateButtons();
    virtual void BuildMenu();

    const SourceDesc& Record() const { return record_; }
    // The list copies a changed record in; it rebuilds the menu itself.
    void SetRecord(const SourceDesc& record) { record_ = record; }
    // The design height of the row (88 for audio kinds, else 40) and the gap after it.
    int DesignHeight() const { return designHeight_; }
    static constexpr int kDesignGap = 8;
    const std::vector<std::unique_ptr<CButton>>& Controls() const { return controls_; }

    // The layer's frame, made when the map has none; null for kinds without a frame.
    IFrameWindow* GetFrame();
    // Shows the frame with the selection.
    void SetSelected(bool selected) override;
    // Opens the row's menu at the pointer with "Edit" disabled and "Move up" / "Move down"
    // disabled at the ends of the layer list.
    using CButton::ShowMenu;
    void ShowMenu();

    void OnPaint(WindowHandle window) override;
    bool OnLButtonUp(WindowHandle window, int x, int y, uint32_t keyFlags) override;
    void OnCommand(WindowHandle window, int id, WindowHandle control, int notifyCode) override;
    LResult OnMessage(WindowHandle window, uint32_t message, WParam wParam, LParam lParam) override;

protected:
    // What a release over the row does: every row deselected, then, when `inside`, the list
    // asked to select this one.
    void ClickSteps(bool inside);
    // A square button of the row with the row's colours and a centred icon, shown.
    CButton& AddButton(int commandId, const char* iconName, const WindowRect& rect);
    // Paints the row's ground, its kind icon in a white box at (margin, boxTop), the
    // selection border and the name in `nameRect`.
    void PaintRow(QPainter& painter, int width, int height, int boxTop, const QRect& nameRect,
                  const char* iconName) const;
    // Posts WM_LAYERS_CHANGED to the window (when it exists) and to the scene preview.
    static void PostLayersChanged(WindowHandle to);
    static void PostToScenePreview(uint32_t message);

    SourceDesc record_;
    std::vector<std::unique_ptr<CButton>> controls_;  // media rows: [0] menu, [1] visibility

private:
    void RunLayerCommand(int id);
    void ToggleEffect(int index);
    void ToggleVisibility();
    IFrameWindow* CreateFrame();

    // The text frame's toolbar and editor (layer_row_text.cpp).
    bool RunTextCommand(int id, WindowHandle control, int notifyCode);
    void OnTextEditEvent(int event);
    void SetTextSource();
    void RefreshToolbar();
    ITextFrameWindow* TextFrame();
    std::optional<uint32_t> ChooseColor(WindowHandle owner) const;

    // The frame's requests (layer_row_frame_requests.cpp); nothing when not one of them.
    std::optional<LResult> AnswerFrame(uint32_t message, WParam wParam, LParam lParam);

    CFrameMap* frames_;
    int designHeight_;
    std::map<int, EffectParamDesc> menuEffects_;
};

}  // namespace ui
