/*
 * Turns Enter, Esc and a lost focus into commands for the parent window, passing the edit along
 * and keeping no name itself.
 */
#include "view/edit_scene_name.h"

#include "platform/ui/control_messages.h"
#include "view/edit.h"

namespace ui {

namespace pui = platform::ui;

namespace {
constexpr uint32_t kEnterChar = 13;
constexpr uint32_t kEscapeChar = 27;
}  // namespace

CEditSceneName::CEditSceneName() = default;

CEditSceneName::~CEditSceneName() = default;

void CEditSceneName::OnChar(WindowHandle window, uint32_t character, int) {
    if (character != kEnterChar && character != kEscapeChar) return;
    // Sent before the focus is dropped: after Esc, the take command of the lost focus then follows
    // the drop, not the other way round.
    SendCommand(pui::GetParent(window), character == kEnterChar ? kSceneNameTake : kSceneNameDrop, 0, window);
    CollapseEditSelection(window);
    pui::SetFocus(pui::kNoWindow);
    callDefault_ = false;
}

void CEditSceneName::OnKillFocus(WindowHandle window, WindowHandle) {
    SendCommand(pui::GetParent(window), kSceneNameTake, 0, window);
    CollapseEditSelection(window);
}

}  // namespace ui
