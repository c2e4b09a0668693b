#pragma once
// Drop-downs on the "ComboBox" window: CDropBox, editable by default (optionally list-only and
// sorted) with a grey italic hint while its field is empty, and CDropList, a plain list. Both
// hold {text, value} pairs so a dialog shows readable texts and reads back values; the combo
// box keeps copies of the values, so replacing the pairs never leaves it pointing at old ones.
// The flags and the hint are set before Create. UI thread only.
//
//   ui::CDropList list(21);
//   list.SetItemPairs({{"1280 x 720", "1280x720"}, {"1920 x 1080", "1920x1080"}});
//   list.SetText("1920x1080");  // before Create: chosen when the list is filled
//   list.Create(dialog, {10, 40, 200, 30});
//   std::string value;
//   list.GetText(value);        // "1920x1080"
#include <string>
#include <utility>
#include <vector>

#include "view/control.h"

namespace ui {

using ItemPairs = std::vector<std::pair<std::string, std::string>>;

// What both drop-downs share.
class CDropDown : public CControl {
public:
    // The combo box paints itself.
    void OnPaint(WindowHandle window) override;
    // Index of the chosen entry; -1 when none.
    void GetInt(int& value) const override;
    // The shown text as a number (stof's errors), divided by 100.
    void GetFloat(float& value) const override;
    // The shown text's entry's value (its text when the value is empty), else the shown text.
    void GetText(std::string& text) const override;
    // Shows v with 2 decimals when int(v x 100) is no multiple of 100, else with none.
    void SetFloat(float value) override;
    // List-only: chooses entry n; otherwise shows the number.
    void SetInt(int value) override;

    const ItemPairs& Items() const { return items_; }

protected:
    bool CreateCombo(WindowHandle parent, const Bounds& bounds, uint32_t style, bool wide);
    // The first entry whose value is the text; -1 when none.
    int FindValue(const std::string& value) const;
    void Select(int index) const;
    void ShowText(const std::string& text);

    ItemPairs items_;
};

class CDropBox : public CDropDown {
public:
    CDropBox(int commandId, int fontId);
    ~CDropBox() override;

    using CControl::Create;
    bool Create(WindowHandle parent, const Bounds& bounds) override;
    LResult OnCtlColorEdit(WindowHandle window, platform::ui::ControlColors* colors, WindowHandle child,
                           int type) override;
    // By value, else by whole text; else the first entry the text begins with, and the field
    // shows the text. Without a window: the value text.
    void SetText(const std::string& text) override;
    // Refills a created list.
    void SetItems(const std::vector<std::string>& items) override;
    // Takes effect at the next fill.
    void SetItemPairs(const ItemPairs& pairs) override;

    const std::string& Hint() const { return hint_; }
    void SetHint(const std::string& hint) { hint_ = hint; }
    // The edit field's window; kNoWindow for a list-only box.
    WindowHandle EditWindow() const { return edit_; }

private:
    // The edit field's messages: its hint painted, Enter and Esc posted to the window holding
    // the box as IDOK and IDCANCEL; the field goes on with its own processing.
    class EditProc : public platform::ui::IMessageTarget {
    public:
        explicit EditProc(CDropBox& box) : box_(box) {}
        bool OnWindowMessage(WindowHandle window, uint32_t message, WParam wParam, LParam lParam,
                             LResult& result) override;

    private:
        CDropBox& box_;
    };
    // True when it painted the hint.
    bool PaintEdit(WindowHandle edit) const;
    int FieldColorId() const { return IsSelected() ? highlightColorId_ : backgroundColorId_; }

    std::string hint_;
    EditProc editProc_{*this};
    WindowHandle edit_ = platform::ui::kNoWindow;
};

class CDropList : public CDropDown {
public:
    explicit CDropList(int commandId);
    ~CDropList() override;

    using CControl::Create;
    bool Create(WindowHandle parent, const Bounds& bounds) override;
    // By value; else by whole text, then by beginning (the later search wins). The shown text
    // is never set otherwise. Without a window: the value text.
    void SetText(const std::string& text) override;
    // Takes effect at the next fill.
    void SetItems(const std::vector<std::string>& items) override;
    // Refills a created list.
    void SetItemPairs(const ItemPairs& pairs) override;
};

}  // namespace ui
