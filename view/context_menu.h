#pragma once
// The program's own popup menus: a borderless popup holding a column of rows, each row a
// window of its own. While open the menu holds the mouse capture: choosing a command row posts
// WM_COMMAND (the row's command id, lParam the menu window) to the row's owner; a click
// elsewhere closes the menu and is given again to whichever of our windows lies under it; losing
// the capture closes it without a command. UI thread only.
//
//   ui::CContextMenu menu;
//   menu.AddHeader("Add");
//   menu.AddItem("Webcam", "IDI_WEBCAM", 36900, owner);
//   menu.Popup(x, y);  // screen coordinates; rows are one theme size 111 high each
#include <memory>
#include <string>
#include <vector>

#include "view/window.h"

namespace ui {

// Command ids below this are not commands.
inline constexpr int kMenuHeaderRow = 0;
inline constexpr int kMenuSeparatorRow = 1;
inline constexpr int kMenuTextRow = 2;

class CMenuItem : public CWindow {
public:
    CMenuItem(const std::string& text, const std::string& iconName, int commandId, WindowHandle owner);

    void OnPaint(WindowHandle window) override;

    const std::string& Text() const { return text_; }
    const std::string& IconName() const { return iconName_; }
    void SetIconName(const std::string& name);
    int CommandId() const { return commandId_; }
    WindowHandle Owner() const { return owner_; }
    bool IsCommand() const { return commandId_ > kMenuTextRow; }
    bool IsDisabled() const { return disabled_; }
    // A disabled row is never highlighted or chosen and is painted in the disabled colour.
    void SetDisabled(bool disabled);

private:
    std::string text_;
    std::string iconName_;
    int commandId_;
    WindowHandle owner_;
    bool disabled_ = false;
};

class CContextMenu : public CWindow {
public:
    CContextMenu();
    ~CContextMenu() override;

    CMenuItem& AddItem(const std::string& text, const std::string& iconName, int commandId, WindowHandle owner);
    CMenuItem& AddHeader(const std::string& text);
    CMenuItem& AddSeparator();
    // Closes the menu and destroys its rows and its popup window; the next rows start afresh.
    void Clear();
    size_t RowCount() const { return rows_.size(); }
    CMenuItem& Row(size_t index) { return *rows_[index]; }
    const CMenuItem& Row(size_t index) const { return *rows_[index]; }

    // Opens the menu with its top-left corner at the screen point. The windows are made on the
    // first call and only moved afterwards. A menu without rows shows nothing.
    void Popup(int x, int y);

    bool OnLButtonUp(WindowHandle window, int x, int y, uint32_t keyFlags) override;
    bool OnRButtonUp(WindowHandle window, int x, int y, uint32_t keyFlags) override;
    void OnCaptureChanged(WindowHandle window, WindowHandle gaining) override;
    void OnMouseMove(WindowHandle window, int x, int y, uint32_t keyFlags) override;

private:
    void Close();
    // Closes the menu and gives the click at the client point to the window under it.
    bool CloseAndReplay(int x, int y, bool rightButton);
    bool IsInsideClient(int x, int y) const;

    std::vector<std::unique_ptr<CMenuItem>> rows_;  // display order
};

}  // namespace ui
