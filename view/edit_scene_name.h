#pragma once
// The in-place editor of a scene's name on its scene button: an "Edit" window the button
// creates through CWindow::Create. Enter and a lost focus send command 36920 (take the typed
// name) to the button, Esc sends 36921 (drop it); the button writes or restores the name. As
// Enter and Esc remove the focus, each is followed by a 36920 of the lost focus. UI thread only.
#include "view/window.h"

namespace ui {

inline constexpr uint32_t kSceneNameTake = 36920;
inline constexpr uint32_t kSceneNameDrop = 36921;

class CEditSceneName : public CWindow {
public:
    CEditSceneName();
    ~CEditSceneName() override;

    void OnChar(WindowHandle window, uint32_t character, int repeat) override;
    void OnKillFocus(WindowHandle window, WindowHandle gaining) override;
};

}  // namespace ui
