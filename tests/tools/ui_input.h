#pragma once
// Mouse input for UI tests, delivered to a window the way Qt delivers the user's input (through
// the window layer's capture and enable checks). Points are in the window's client coordinates.
// GUI thread only (wrap calls in kvtest::OnGui or RunOnGuiThread).
#include <string>

#include "platform/ui/window.h"

namespace kvtest {

enum class Mouse { kLeft, kRight };

void MousePress(platform::ui::WindowHandle window, platform::ui::Point at, Mouse button = Mouse::kLeft);
void MouseRelease(platform::ui::WindowHandle window, platform::ui::Point at, Mouse button = Mouse::kLeft);
void MouseDoubleClick(platform::ui::WindowHandle window, platform::ui::Point at);
void MouseMove(platform::ui::WindowHandle window, platform::ui::Point at);
// A move with the left button held.
void MouseDrag(platform::ui::WindowHandle window, platform::ui::Point at);
// Press and release at the same point.
void MouseClick(platform::ui::WindowHandle window, platform::ui::Point at, Mouse button = Mouse::kLeft);
// Gives the window the keyboard focus, activating its top-level window first (offscreen, where
// no window manager does it).
void FocusWindow(platform::ui::WindowHandle window);
// A press and a release of a Qt key (Qt::Key_...) typing `text`, sent where Qt sends the
// user's keys: the focus widget, else the active window. False when neither exists.
bool KeyClick(int qtKey, const std::string& text = "", bool control = false);
// One key per character of an ASCII text.
void TypeText(const std::string& text);
// From a test thread (not the GUI thread): waits until what was queued for the GUI thread
// before the call (posted messages, replayed clicks) and what that queued in turn has run.
void FlushGuiQueue();

}  // namespace kvtest
