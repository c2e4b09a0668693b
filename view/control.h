#pragma once
// The base of every child control that carries a value (edits, labels, buttons, drop-downs,
// panels): its value text, command id, notify value, text look, border and layout, and the
// value accessors the dialogs read and write. UI thread only.
//
// The value text converts like the C++ library's conversions: GetInt and GetFloat throw
// std::invalid_argument ("invalid stoi argument", "invalid stof argument") or std::out_of_range
// ("stoi argument out of range", "stof argument out of range"), and dialogs catch them.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "view/window.h"

class QPainter;

namespace ui {

struct ThemeSize;

// Where the container places a control, in 96-DPI units.
struct ControlLayout {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool operator==(const ControlLayout&) const = default;
};

// A frame drawn inside the client area when the width is above 0.
struct ControlBorder {
    int width = 0;
    uint32_t color = 0;  // 0x00BBGGRR
    bool operator==(const ControlBorder&) const = default;
};

// Text alignment codes.
inline constexpr int kAlignNone = 0;
inline constexpr int kAlignCentre = 1;
inline constexpr int kAlignLeft = 2;
inline constexpr int kAlignRight = 3;

class CControl : public CWindow {
public:
    CControl();
    ~CControl() override;

    void OnPaint(WindowHandle window) override;

    using CWindow::Create;
    // Each class creates its own window; the base creates none.
    virtual bool Create(WindowHandle parent, const Bounds& bounds);
    virtual void GetFloat(float& value) const;
    virtual void GetInt(int& value) const;
    virtual void GetText(std::string& text) const;
    virtual void GetLayout(ControlLayout& layout) const;
    virtual void GetBorder(ControlBorder& border) const;
    virtual void SetItems(const std::vector<std::string>& items);
    virtual void SetItemPairs(const std::vector<std::pair<std::string, std::string>>& pairs);
    // "%f" (six decimals); no repaint.
    virtual void SetFloat(float value);
    // Decimal; no repaint.
    virtual void SetInt(int value);
    // Repaints only when the text changed.
    virtual void SetText(const std::string& text);
    virtual void SetLayout(const ControlLayout& layout);
    virtual void SetBorder(const ControlBorder& border);
    virtual void ShowMenu(int corner);
    virtual bool HasMenu() const;
    virtual ThemeSize GetPreferredSize() const;
    virtual void ResetToDefault();

    // Fills the control's combo box with the pairs (each entry keeps a copy of its value) and
    // selects the entry whose value is the value text; with an empty value text the first
    // entry, without a match none, and the field shows the value text.
    void FillComboItems(const std::vector<std::pair<std::string, std::string>>& pairs);
    // Null empties the text; repaints in both cases (the canvas statistics line).
    void SetTextFromPtr(const char* text);
    // The border frame at (1, 1), (width - border width - 1) x (height - border width - 1).
    void DrawBorder(QPainter& painter, int width, int height) const;

    const std::string& Name() const { return name_; }
    void SetName(const std::string& name) { name_ = name; }
    const std::string& Text() const { return valueText_; }
    int CommandId() const { return commandId_; }
    void SetCommandId(int id) { commandId_ = id; }
    uint16_t NotifyValue() const { return notifyValue_; }
    void SetNotifyValue(uint16_t value) { notifyValue_ = value; }
    int Alignment() const { return alignment_; }
    void SetAlignment(int alignment) { alignment_ = alignment; }
    int Style() const { return style_; }
    void SetStyle(int style) { style_ = style; }
    int FontId() const { return fontId_; }
    void SetFontId(int id) { fontId_ = id; }
    int TextColorId() const { return textColorId_; }
    void SetTextColorId(int id) { textColorId_ = id; }
    int SelectedTextColorId() const { return selectedTextColorId_; }
    void SetSelectedTextColorId(int id) { selectedTextColorId_ = id; }
    bool IsListOnly() const { return listOnly_; }
    void SetListOnly(bool listOnly) { listOnly_ = listOnly; }
    bool IsEnabled() const { return enabled_; }
    void SetEnabled(bool enabled) { enabled_ = enabled; }
    bool IsSorted() const { return sorted_; }
    void SetSorted(bool sorted) { sorted_ = sorted; }
    CControl* LabelControl() const { return label_.get(); }
    void SetLabelControl(std::unique_ptr<CControl> label) { label_ = std::move(label); }
    CControl* SuffixControl() const { return suffix_.get(); }
    void SetSuffixControl(std::unique_ptr<CControl> suffix) { suffix_ = std::move(suffix); }

protected:
    std::string name_;
    ControlLayout layout_;
    ControlBorder border_;
    std::string valueText_;
    int commandId_ = 0;
    uint16_t notifyValue_ = 0;
    int alignment_ = kAlignLeft;
    int style_ = 0;
    int fontId_ = 68;
    int textColorId_ = 47;
    int selectedTextColorId_ = 47;
    bool listOnly_ = false;
    bool enabled_ = true;
    bool sorted_ = false;
    std::unique_ptr<CControl> label_;
    std::unique_ptr<CControl> suffix_;
};

// The C++ library's conversions of a text: base-10 stoi and stof with their exceptions,
// independent of the process locale.
int TextToInt(const std::string& text);
float TextToFloat(const std::string& text);

}  // namespace ui
