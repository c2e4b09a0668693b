#pragma once
// A titled box of the layer bar holding one layer list below its title strip, with an optional
// add button at the strip's right end. The add button asks the bar to open the add-source menu
// (WM_COMMAND with the group's id and notify 1); a click on the title strip sends notify 0.
// While the list has no rows the group shows its empty hint in place of it. UI thread only.
#include <string>

#include "view/button.h"
#include "view/mainwindow/layer_list.h"

namespace ui {

inline constexpr int kCmdGroupAdd = 4096;

class CLayersGroup : public CButton {
public:
    CLayersGroup(int commandId, int listKind, bool hasAddButton);
    ~CLayersGroup() override;

    // The group, its add button and its list window in the rectangle; false when the group's
    // window could not be made.
    bool CreateButton(WindowHandle parent, const WindowRect& rect) override;

    // Selects the front-most visible layer whose rectangle holds the canvas point and returns
    // its row; null (and no selection) when none does.
    CLayerListItem* SelectLayerAt(int x, int y);

    void SetTitle(const std::string& title) { title_ = title; }
    void SetEmptyHint(const std::string& hint) { emptyHint_ = hint; }
    void SetDotFade(bool dotFade) { dotFade_ = dotFade; }
    CLayerList& List() { return list_; }
    CButton* AddButton() { return addButton_.get(); }

    void OnPaint(WindowHandle window) override;
    void OnMouseMove(WindowHandle window, int x, int y, uint32_t keyFlags) override;
    void OnCommand(WindowHandle window, int id, WindowHandle control, int notifyCode) override;
    void OnSize(WindowHandle window, int sizeType, int width, int height) override;

private:
    bool hasAddButton_;
    CLayerList list_;
    std::unique_ptr<CButton> addButton_;
    bool dotFade_ = false;
    std::string title_;
    std::string emptyHint_;
};

}  // namespace ui
