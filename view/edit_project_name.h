#pragma once
// The in-place editor of the project's name in the top bar: an "Edit" window the bar creates
// through CWindow::Create and fills with ShowName. Enter and a lost focus write a non-empty text
// (at most 1023 characters) the user typed into the core's project object as its name, and an
// emptied field gets the current name back; Esc puts the current name back. A rename (a text that
// differs) also tells the core that the project changed, so it is saved. The text ShowName gave
// is never taken as a rename: it may be "Empty Project" from before the core answered. Without a
// project nothing changes. UI thread only.
#include <string>

#include "view/window.h"

class CProject;

namespace ui {

class CEditProjectName : public CWindow {
public:
    CEditProjectName();
    ~CEditProjectName() override;

    void OnChar(WindowHandle window, uint32_t character, int repeat) override;
    void OnKillFocus(WindowHandle window, WindowHandle gaining) override;

    // Shows the name as the field's text.
    void ShowName(const std::string& name);
    // True while the field holds what ShowName gave it (the user typed nothing since).
    bool ShowsGivenName() const;

private:
    // Writes the field's text as the name, or the name into an empty field.
    void Commit(WindowHandle window);

    std::string shown_;  // the text ShowName or the last commit left in the field
};

// The core's project object; null before the core answers.
CProject* GetCoreProject();

}  // namespace ui
