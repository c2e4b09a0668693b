#pragma once
// One button of the scene bar: the scene's picture (CSceneButtonPreview), its name in an
// in-place editor below it, and a trash button that shows while the mouse moves over the button.
// A click sends WM_COMMAND 36919 to the bar; the trash button's click is relayed to the bar as
// 36918 with the scene's index as notify code. The button shows the scene at its index in the
// core's project, which the bar rebinds on every rebuild. UI thread only.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/sys/clock.h"
#include "view/button.h"
#include "view/edit_scene_name.h"
#include "view/mainwindow/scene_button_preview.h"

namespace kestrava {
class CScene;
}

namespace ui {

inline constexpr int kCmdSceneButton = 36919;
inline constexpr int kCmdSceneTrash = 36918;
// Timer 1 hides the trash button once the pointer left it; timer 2 is a delayed thumbnail.
inline constexpr uintptr_t kTrashTimer = 1;
inline constexpr uintptr_t kThumbnailTimer = 2;

// The scene at the index of the core's project; null without a project or outside its list.
kestrava::CScene* CoreSceneAt(int32_t index);

class CSceneButton : public CButton {
public:
    // `clock` times the thumbnail requests (seconds of its time line).
    explicit CSceneButton(platform::sys::IClock& clock);
    // Stops its timers and detaches the live window from the scene before the windows go.
    ~CSceneButton() override;

    // The button in the bar at row `index`, bound to the scene there, with its editor (only for
    // a scene that exists), trash button and pane; false when its window could not be made.
    bool Create(WindowHandle bar, int32_t index);
    // Binds the live window to the scene at the button's index, or unbinds it.
    void AttachPreview();
    void DetachPreview();
    // Asks the core for a fresh thumbnail of the scene (under the pane's lock) and notes the time.
    void UpdateThumbnail();
    // The scene changed: a fresh thumbnail now, or in 4 s (timer 2) when the last request is
    // less than 5 s old, so a burst of changes costs one more thumbnail.
    void OnSceneChanged();

    int32_t SceneIndex() const { return sceneIndex_; }
    void SetSceneIndex(int32_t index) { sceneIndex_ = index; }
    CSceneButtonPreview& Pane() { return pane_; }
    CEditSceneName& RenameEdit() { return renameEdit_; }
    CButton& TrashButton() { return trash_; }

    // Shows the scene's name and binding, then the live window's rule, then repaints.
    void Redraw() override;
    // Not selected: a fresh thumbnail first. The pane follows; the button repaints on a change.
    void SetSelected(bool selected) override;
    void OnPaint(WindowHandle window) override;
    void OnMouseMove(WindowHandle window, int x, int y, uint32_t keyFlags) override;
    LResult OnCtlColorEdit(WindowHandle window, platform::ui::ControlColors* colors, WindowHandle child,
                           int type) override;
    void OnTimer(WindowHandle window, uintptr_t timerId) override;
    void OnCommand(WindowHandle window, int id, WindowHandle control, int notifyCode) override;

private:
    void CreateRenameEdit(const kestrava::CScene& scene);
    void CreateTrashButton();
    void CreatePane();
    void SendPreviewAction(uint32_t action);
    std::string SceneIdAt(int32_t index) const;

    platform::sys::IClock& clock_;
    int32_t sceneIndex_ = -1;
    CEditSceneName renameEdit_;
    int hoverCountdown_ = 0;  // moves still ignored after the trash button hid itself
    CButton trash_;
    CSceneButtonPreview pane_;
    std::optional<int64_t> lastThumbnailRequest_;  // seconds on the clock's time line
};

}  // namespace ui
