#pragma once
// A horizontal strip of icon buttons and drop lists that panels and layer frames fill at run
// time, left to right, growing wider with each addition. A button with menu entries opens its
// menu when clicked; every other command of the bar's controls (menu rows included) goes on to
// the bar's parent (or the window set with SetCommandWindow) as WM_COMMAND. Command id 0 is
// ignored. UI thread only.
//
//   ui::CControlBar bar;
//   bar.Create(frame, {0, 0, 0, ScaledByDpi(36)});
//   bar.AddButton(36900, "IDI_LAYER_UP", nullptr);
//   bar.AddButton(36901, "IDI_LAYER_MENU", &entries);  // {kind, text, icon}: 1 header, 2 separator
#include <memory>
#include <string>
#include <vector>

#include "view/control.h"

namespace ui {

// One row of a bar button's menu: kind 1 a header with the text, kind 2 a separator, any other
// kind a command row with that command id, the text and the icon.
struct BarMenuEntry {
    int kind = 0;
    std::string text;
    std::string iconName;
};

inline constexpr int kBarMenuHeader = 1;
inline constexpr int kBarMenuSeparator = 2;

class CControlBar : public CWindow {
public:
    CControlBar();
    // Deletes every control, then the window.
    ~CControlBar() override;

    using CWindow::Create;
    // A "Static" window titled "ControlBar"; true when it exists.
    bool Create(WindowHandle parent, const Bounds& bounds);
    void OnPaint(WindowHandle window) override;
    void OnCommand(WindowHandle window, int id, WindowHandle control, int notifyCode) override;

    // A 24 x 24 (scaled) icon button at the next free place, created at once; the bar widens.
    void AddButton(int commandId, const char* iconName, const std::vector<BarMenuEntry>* menuEntries);
    // A drop list of the texts at the next free place, `width` wide, its field as high as a button
    // and its list dropping to `height` (the field included); the bar widens.
    void AddDropList(int commandId, const std::vector<std::string>& texts, int width, int height);
    // The first control with the id takes the flag and repaints at once.
    void SetButtonChecked(int commandId, bool checked);
    // Makes the bar at most `width` wide by narrowing the control with `flexibleId` (down to
    // `narrowest`), the controls after it moving up; with room again it takes back the width it
    // was added with. Returns the bar's width.
    int FitWidth(int width, int flexibleId, int narrowest);
    // For a bar placed apart from the window it serves: its commands go there, not to the parent.
    void SetCommandWindow(WindowHandle window) { commandWindow_ = window; }

    const std::vector<std::unique_ptr<CControl>>& Controls() const { return controls_; }

private:
    // Where the next control goes: the inset, then each control's width and a gap.
    int NextX() const;
    void Widen(int width);
    CControl* FindFirst(int commandId) const;

    std::vector<std::unique_ptr<CControl>> controls_;
    std::vector<int> addedWidths_;  // each control's width as added, in order
    WindowHandle commandWindow_ = platform::ui::kNoWindow;  // none: the parent
};

}  // namespace ui
