#pragma once
// The bar below the title bar: the project menu button (save, save as, open, settings, the
// log), the editable project name, and "STREAM SETTINGS", which shows and hides the channel
// list dropping down from it. UI thread only.
#include <memory>

#include "view/button.h"
#include "view/context_menu.h"
#include "view/dialog.h"
#include "view/edit_project_name.h"
#include "view/window.h"

namespace ui {

// Commands of the top bar.
inline constexpr int kCmdProjectMenu = 36914;
inline constexpr int kCmdChannelList = 36915;
inline constexpr int kCmdSaveProject = 36986;
inline constexpr int kCmdSaveProjectAs = 36987;
inline constexpr int kCmdOpenProject = 36988;
inline constexpr int kCmdLogIn = 36989;
inline constexpr int kCmdSettings = 36990;
inline constexpr int kCmdViewLog = 37007;

class CTopBar : public CWindow {
public:
    CTopBar();
    ~CTopBar() override;

    // The bar below the title bar across the main window, with its buttons, the name edit and
    // the project menu; false when its window cannot be made.
    bool Create(WindowHandle mainWindow);

    void OnPaint(WindowHandle window) override;
    LResult OnCtlColorEdit(WindowHandle window, platform::ui::ControlColors* colors, WindowHandle child,
                           int type) override;
    void OnCommand(WindowHandle window, int id, WindowHandle control, int notifyCode) override;
    // WM_MAIN_RESIZED and WM_MAIN_MOVED answer 1 while the channel list shows: it is a child
    // of the main window and moves with it.
    LResult OnMessage(WindowHandle window, uint32_t message, WParam wParam, LParam lParam) override;

    // The file choosers, then the core; every way out refreshes the name edit.
    void OpenProject();
    void SaveProjectAs();
    void ViewLog();

    // The embedded list "STREAM SETTINGS" shows and hides (the channel list's owner sets it).
    void SetChannelList(std::unique_ptr<CDialog> list) { channelList_ = std::move(list); }
    CDialog* ChannelList() const { return channelList_.get(); }
    CContextMenu& ProjectMenu() { return menu_; }
    CButton& MenuButton() { return menuButton_; }
    CButton& ChannelButton() { return channelButton_; }
    CEditProjectName& NameEdit() { return nameEdit_; }
    // The name edit shows the core's project's name (empty without one), unless the user is
    // typing in it.
    void RefreshName();

private:
    bool IsChannelListShown() const;

    WindowHandle mainWindow_ = platform::ui::kNoWindow;
    CButton menuButton_;
    CButton channelButton_;
    CEditProjectName nameEdit_;
    std::unique_ptr<CDialog> channelList_;
    CContextMenu menu_;
};

}  // namespace ui
