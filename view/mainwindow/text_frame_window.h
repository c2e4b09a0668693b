#pragma once
// The frame of a text layer: a formatting toolbar above the layer (font, size, case, alignment,
// look, colour, stroke, blink and scroll) and an in-place editor that opens on a click without
// movement. While the editor is open the layer is hidden so that only the typed text shows; its
// visibility from before comes back when editing ends. UI thread only.
#include <QBrush>
#include <memory>
#include <optional>
#include <string>

#include "view/edit.h"
#include "view/mainwindow/toolbar_frame.h"

class QFont;

namespace ui {

class CTextFrameWindow : public CToolbarFrame, public ITextFrameWindow {
public:
    CTextFrameWindow();
    ~CTextFrameWindow() override;

    bool CreateFrame(WindowHandle preview, WindowHandle owner, const WindowRect& layer) override;
    // Hiding ends an open edit: the editor goes and the layer's visibility comes back.
    void Show(bool show) override;

    void UpdateToolbar(const TextFormat& format) override;
    std::string EditorText() const override;
    void SetEditorText(const std::string& text) override;
    void HideEditor() override;
    std::optional<bool> TakeHiddenForEditing() override;

    bool OnLButtonUp(WindowHandle window, int x, int y, uint32_t keyFlags) override;
    LResult OnCtlColorEdit(WindowHandle window, platform::ui::ControlColors* colors, WindowHandle child,
                           int type) override;

    CEdit& Editor() { return editor_; }
    bool IsEditing() const { return editing_; }

private:
    void FillToolbar();
    // Opens the editor over the layer with the layer's text, all of it selected.
    void OpenEditor();
    Bounds EditorBounds() const;
    void AfterDragStep() override;
    // The layer's look as the owner reports it; the defaults when it does not.
    TextFormat OwnersFormat() const;

    CEdit editor_;
    std::unique_ptr<QFont> editorFont_;
    QBrush keyBrush_;
    bool editing_ = false;
    bool layerWasVisible_ = true;
};

}  // namespace ui
