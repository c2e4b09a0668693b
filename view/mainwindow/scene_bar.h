#pragma once
// The column at the left of the main window: one CSceneButton per scene of the core's project,
// in project order, and the add-scene button below the last one (hidden once it would pass the
// bar's bottom). The bar keeps no copy of the scene list: every change rebuilds the buttons from
// the project object (UpdateScenes), rebinding the buttons it keeps by index and scene id. A
// click on a button activates its scene, its trash button asks whether to delete it. UI thread
// only.
#include <memory>
#include <string>
#include <vector>

#include "platform/sys/clock.h"
#include "view/button.h"
#include "view/mainwindow/scene_button.h"
#include "view/window.h"

namespace ui {

inline constexpr int kCmdAddScene = 36917;

class CSceneBar : public CWindow {
public:
    // `clock` times the scene buttons' thumbnail requests.
    explicit CSceneBar(platform::sys::IClock& clock = platform::sys::SystemClock::Instance());
    ~CSceneBar() override;

    // The bar at the left of the parent's client area below the title and top bars, reaching to
    // the parent's bottom, with its add-scene button, shown; false when the bar could not be made.
    bool Create(WindowHandle parent);
    // Rebuilds the buttons from the project: one per scene, surplus ones removed from the front,
    // the active scene's selected; then the add button, and the layer bar and scene preview of
    // the main window follow the active scene.
    void UpdateScenes();
    // The position of the first selected button and, in `id`, its scene's id; -1 and empty text
    // when none is selected.
    int32_t GetSelectedScene(std::string& id) const;
    // Asks "Are you sure you want delete the entire scene "<name>"?" (default No); on Yes the
    // core deletes the scene and the bar rebuilds. Nothing for an index past the buttons.
    void DeleteScene(int32_t index);

    const std::vector<std::unique_ptr<CSceneButton>>& Buttons() const { return buttons_; }
    CButton& AddButton() { return addButton_; }

    void OnPaint(WindowHandle window) override;
    void OnMouseMove(WindowHandle window, int x, int y, uint32_t keyFlags) override;
    void OnCommand(WindowHandle window, int id, WindowHandle control, int notifyCode) override;
    LResult OnMessage(WindowHandle window, uint32_t message, WParam wParam, LParam lParam) override;

private:
    CSceneButton* FirstSelected() const;
    // The add button's place below the top, centred across the bar.
    WindowRect AddButtonRect(int top) const;
    // There, shown only when its bottom lies above the bar's bottom.
    void PlaceAddButton(int top);
    // Binds the button to scene i of the project when it shows another index or another scene.
    void Rebind(CSceneButton& button, int32_t index);
    // The layer lists, their layout and the scene preview follow the active scene.
    void RefreshMainWindow();

    platform::sys::IClock& clock_;
    CButton addButton_;
    std::vector<std::unique_ptr<CSceneButton>> buttons_;
    bool activationSent_ = false;  // the one ACTION_ACTIVATE_SCENE of the program's first rebuild
};

}  // namespace ui
