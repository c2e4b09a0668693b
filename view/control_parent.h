#pragma once
// The control container: the second base of dialogs and panels. It keeps the owner's control
// templates, makes controls from them by kind (objects only), keeps them by command id (id 0:
// in a list of unnamed controls), and makes their windows when they are shown, with the
// template's 96-DPI layout scaled to the screen. It owns every control it made or was given.
// UI thread only.
//
//   class CMyPage : public CControl, public CControlParent {
//       WindowHandle GetParentWindow() const override { return Handle(); }
//   };
//   page.SetTemplates({{2, "OK", 1, {10, 10, 120, 32}}});
//   page.CreateControls();   // objects
//   page.ShowControls();     // windows, once
//
// Labels with ids 8192, 8193, ... in an unbroken run are headlines (larger font, accent text).
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "view/control.h"

namespace ui {

// Kinds of the control factory.
inline constexpr uint32_t kControlEdit = 0;
inline constexpr uint32_t kControlLabel = 1;
inline constexpr uint32_t kControlButton = 2;
inline constexpr uint32_t kControlCheckButton = 3;
inline constexpr uint32_t kControlDropBox = 4;
inline constexpr uint32_t kControlDropList = 5;
inline constexpr uint32_t kControlTabbedPanel = 7;
inline constexpr uint32_t kControlPreview = 8;

// The first headline id.
inline constexpr int kFirstHeadlineId = 8192;

struct ControlTemplate {
    uint32_t kind = 0;
    std::string text;
    int16_t controlId = 0;  // 0: unnamed
    ControlLayout layout;   // 96-DPI units inside the container's window
};

class CControlParent {
public:
    CControlParent();
    // Deletes every control it holds (their windows go with them).
    virtual ~CControlParent();
    CControlParent(const CControlParent&) = delete;
    CControlParent& operator=(const CControlParent&) = delete;

    // The window the controls become children of (the dialog's or panel's own).
    virtual WindowHandle GetParentWindow() const = 0;
    // Makes a control from every template (font 72, registered), then styles the headline run.
    virtual void CreateControls();
    // The background and highlight colour id the factory gives its controls.
    virtual int GetControlBackgroundColor() const;
    // Shows every control by id, then every unnamed one; true.
    virtual bool ShowControls();
    // Empties the text, then fills it from the control; false when no control has the id.
    virtual bool GetControlText(int id, std::string& text) const;
    virtual bool SetControlItems(int id, const std::vector<std::pair<std::string, std::string>>& pairs);
    virtual bool SetControlText(int id, const std::string& text);

    // Makes a control of the kind (null for kind 6 and unknown kinds) with the container's
    // colours, the id, text and layout. Registered: under its id, or unnamed for id 0; otherwise
    // the container only keeps it alive for the caller. A label text adds a label above the
    // control, a suffix text one to its right. No window yet.
    CControl* CreateControl(uint32_t kind, int id, const std::string& text, const ControlLayout& layout,
                            bool registerControl, int fontId, const char* labelText, const char* suffixText);
    // Stores the control under the id. A control it displaces is kept (not deleted, its window
    // stays) until the container goes. Null removes the entry and hands its control back.
    std::unique_ptr<CControl> SetControl(int id, std::unique_ptr<CControl> control);
    CControl* FindControl(int id) const;
    // The mapped or unnamed control with that window; null when none.
    CControl* FindControlByWindow(WindowHandle window) const;
    // Deletes the control and its entry; false when no control has the id.
    bool DeleteControl(int id);
    // Makes the control's window on first showing (layout scaled by the DPI percentage) and
    // shows it with its label and suffix; false for null.
    bool ShowControl(CControl* control);

    void SetTemplates(std::vector<ControlTemplate> templates) { templates_ = std::move(templates); }
    const std::vector<ControlTemplate>& Templates() const { return templates_; }
    const std::map<uint16_t, std::unique_ptr<CControl>>& Controls() const { return controls_; }
    const std::vector<std::unique_ptr<CControl>>& UnnamedControls() const { return unnamed_; }

private:
    std::unique_ptr<CControl> BuildControl(uint32_t kind, int id, const std::string& text, const ControlLayout& layout,
                                           int fontId, const char* labelText, const char* suffixText) const;
    void StyleHeadlines();

    std::vector<ControlTemplate> templates_;
    std::map<uint16_t, std::unique_ptr<CControl>> controls_;
    std::vector<std::unique_ptr<CControl>> unnamed_;
    // Made unregistered or displaced under their id: never shown or found, alive until the end.
    std::vector<std::unique_ptr<CControl>> kept_;
};

// The colours of an edit below a container, asked with WM_CTLCOLOREDIT: the fill of the mapped
// control with that window (its highlight colour id while selected, else its background colour
// id) and its text colour; the answer is the fill's theme brush, 0 (system colours) for a window
// that is none of the container's controls.
LResult AnswerControlColors(const CControlParent& parent, CTheme* theme, platform::ui::ControlColors* colors,
                            WindowHandle child);

}  // namespace ui
