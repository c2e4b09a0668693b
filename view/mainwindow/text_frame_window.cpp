/*
 * Fills the frame's toolbar with text formatting controls and runs the in-place editor. The owner
 * window holds the text and its format: UpdateToolbar mirrors a given format onto the buttons and
 * lists, while OpenEditor and OnCtlColorEdit fetch what they need with messages that carry this
 * window as the sender. A click that Release confirms opens the editor, and editing_ with
 * layerWasVisible_ remembers what to restore. Either Show(false) or a caller of
 * TakeHiddenForEditing picks that up, once per edit.
 */
#include "view/mainwindow/text_frame_window.h"

#include <QFont>
#include <QFontMetrics>
#include <algorithm>
#include <vector>

#include "base/protocol/private_messages.h"
#include "base/text_scale.h"
#include "platform/ui/control_messages.h"
#include "view/draw.h"
#include "view/drop_down.h"
#include "view/mainwindow/layer_row_ids.h"
#include "view/mainwindow/main_window_parts.h"
#include "view/theme.h"

namespace ui {

namespace pui = platform::ui;

namespace {

constexpr int kEditorCommandId = 3;
constexpr int kEditorTextColorId = 66;
constexpr int kEditorFontId = 68;
constexpr int kSmallestEditorPixels = 8;  // still readable when the preview is tiny
// The bits of TextFormat::flags, as UpdateToolbar reads them.
constexpr uint32_t kBold = 1u << 0;
constexpr uint32_t kItalic = 1u << 1;
constexpr uint32_t kUnderline = 1u << 2;
constexpr uint32_t kStrike = 1u << 3;
constexpr uint32_t kStroke = 1u << 4;

std::vector<std::string> FontFamilies() {
    std::vector<std::string> families;
    CollectTrueTypeFonts(&families);
    return families;
}

// A face this screen lacks (the new layer's "Segoe UI", a project from another machine) still
// shows: the layer keeps it and the canvas draws it with a stand-in, so it joins the list.
void ShowFace(CDropList& list, const std::string& face) {
    const ItemPairs& items = list.Items();
    // An empty face adds no entry and just clears the shown text; a face already listed is not
    // added twice.
    if (!face.empty() &&
        std::none_of(items.begin(), items.end(), [&](const auto& item) { return item.first == face; })) {
        ItemPairs more = items;
        more.emplace_back(face, std::string());
        list.SetItemPairs(more);
    }
    list.SetText(face);
}

// The even sizes from 8 to 72, 33 entries.
std::vector<std::string> SizeTexts() {
    std::vector<std::string> sizes;
    for (int size = 8; size <= 72; size += 2) sizes.push_back(std::to_string(size));
    return sizes;
}

}  // namespace

CTextFrameWindow::CTextFrameWindow() : editor_(kEditorCommandId), keyBrush_(ToQColor(frame::kKeyColor)) {
    editor_.SetNotifyValue(static_cast<uint16_t>(kCmdTextEditor));
    editor_.SetTextColorId(kEditorTextColorId);
}

CTextFrameWindow::~CTextFrameWindow() = default;

bool CTextFrameWindow::CreateFrame(WindowHandle preview, WindowHandle owner, const WindowRect& layer) {
    if (!CreateToolbarFrame(preview, owner, layer, "TextFrame")) return false;
    // Without a bar the frame still counts as made, but it gets no editor either; OpenEditor and
    // AfterDragStep therefore test the editor's handle first. The bar is filled before it is
    // placed, because its fitted width depends on its controls.
    if (toolbar_.Handle() != pui::kNoWindow) {
        FillToolbar();
        PlaceToolbar();
        editor_.CreateEditWindow(window_, EditorBounds(), pui::ES_MULTILINE | pui::ES_AUTOVSCROLL);
        if (const QFont* font = theme_ ? theme_->GetFont(kEditorFontId).Font() : nullptr)
            pui::SendMessage(editor_.Handle(), pui::WM_SETFONT, reinterpret_cast<WParam>(font), 1);
        editor_.Show(false);
    }
    return true;
}

void CTextFrameWindow::FillToolbar() {
    // Scales a design size by the DPI percentage and cuts the fraction: 200 at 125 becomes 250.
    const auto s = [this](int design) { return static_cast<int>(static_cast<float>(design) * dpiScale_ / 100.0f); };
    toolbar_.AddDropList(kCmdTextFontBox, FontFamilies(), s(200), s(200));
    // A preview narrower than the bar narrows the font list first.
    flexibleId_ = kCmdTextFontBox;
    // This and flexibleId_ have to be set before PlaceToolbar runs, which passes both to FitWidth.
    narrowest_ = s(80);
    toolbar_.AddDropList(kCmdTextSizeBox, SizeTexts(), s(48), s(200));
    const std::vector<BarMenuEntry> caseMenu{{kCmdTextCaseDefault, "Default", ""},
                                             {kCmdTextCapitalWords, "Capital Words", ""},
                                             {kCmdTextCapitalSentences, "Capital Sentences", ""}};
    toolbar_.AddButton(kCmdTextCaseMenu, "IDI_CMDBTN_CASE", &caseMenu);
    toolbar_.AddButton(kCmdTextAlignLeft, "IDI_CMDBTN_LEFT", nullptr);
    toolbar_.AddButton(kCmdTextAlignCentre, "IDI_CMDBTN_CENTER", nullptr);
    toolbar_.AddButton(kCmdTextAlignRight, "IDI_CMDBTN_RIGHT", nullptr);
    toolbar_.AddButton(kCmdTextBold, "IDI_CMDBTN_BOLD", nullptr);
    toolbar_.AddButton(kCmdTextItalic, "IDI_CMDBTN_ITALIC", nullptr);
    toolbar_.AddButton(kCmdTextUnderline, "IDI_CMDBTN_UNDER", nullptr);
    toolbar_.AddButton(kCmdTextStrike, "IDI_CMDBTN_STRIKE", nullptr);
    toolbar_.AddButton(kCmdTextColor, "IDI_CMDBTN_COLOR", nullptr);
    toolbar_.AddButton(kCmdTextStroke, "IDI_CMDBTN_STROKE", nullptr);
    const std::vector<BarMenuEntry> moreMenu{{kCmdTextBlink, "Blink", ""}, {kCmdTextScroll, "Scroll", ""}};
    toolbar_.AddButton(kCmdTextMoreMenu, "IDI_CMDBTN_MORE", &moreMenu);
}

void CTextFrameWindow::UpdateToolbar(const TextFormat& format) {
    toolbar_.SetButtonChecked(kCmdTextBold, (format.flags & kBold) != 0);
    toolbar_.SetButtonChecked(kCmdTextItalic, (format.flags & kItalic) != 0);
    toolbar_.SetButtonChecked(kCmdTextUnderline, (format.flags & kUnderline) != 0);
    toolbar_.SetButtonChecked(kCmdTextStrike, (format.flags & kStrike) != 0);
    toolbar_.SetButtonChecked(kCmdTextStroke, (format.flags & kStroke) != 0);
    // Alignment is coded 0 centre, 1 left, 2 right; with another value none of the three buttons
    // is checked.
    toolbar_.SetButtonChecked(kCmdTextAlignLeft, format.align == 1);
    toolbar_.SetButtonChecked(kCmdTextAlignCentre, format.align == 0);
    toolbar_.SetButtonChecked(kCmdTextAlignRight, format.align == 2);
    for (const auto& control : toolbar_.Controls()) {
        if (control->CommandId() == kCmdTextFontBox) {
            // The font box needs the list type, since ShowFace may have to add an entry; the size
            // box only takes a text.
            if (auto* list = dynamic_cast<CDropList*>(control.get())) ShowFace(*list, format.face);
        }
        if (control->CommandId() == kCmdTextSizeBox) control->SetText(frame::SizeEntryOf(format.size, dpiScale_));
    }
}

// Two pixels in from each edge of the inner rectangle, which leaves the outline uncovered: an
// inner size of 200 x 50 gives an editor of 196 x 46.
Bounds CTextFrameWindow::EditorBounds() const {
    const Bounds& inner = layout_.inner;
    return {inner.x + 2, inner.y + 2, inner.width - 4, inner.height - 4};
}

// Keeps the editor on the layer while the frame changes; OpenEditor also calls it to place the
// editor before showing it.
void CTextFrameWindow::AfterDragStep() {
    if (editor_.Handle() == pui::kNoWindow) return;
    const Bounds b = EditorBounds();
    pui::SetWindowBounds(editor_.Handle(), {b.x, b.y, b.width, b.height});
}

TextFormat CTextFrameWindow::OwnersFormat() const {
    TextFormat format;
    // Has to be sent, not posted: the owner writes into a local that is gone once this method
    // returns.
    pui::SendMessage(owner_, WM_FRAME_GET_TEXT_FORMAT, static_cast<WParam>(window_), reinterpret_cast<LParam>(&format));
    return format;
}

void CTextFrameWindow::OpenEditor() {
    if (editor_.Handle() == pui::kNoWindow) return;
    const auto self = static_cast<WParam>(window_);
    editing_ = true;
    // Asked before the hide request goes out, or the answer would be the hidden state and the
    // layer would stay hidden after the edit.
    layerWasVisible_ = pui::SendMessage(owner_, WM_FRAME_IS_LAYER_VISIBLE, self, 0) != 0;
    pui::PostMessage(owner_, WM_FRAME_HIDE_LAYER, self, 1);
    const TextFormat format = OwnersFormat();
    std::string text;
    pui::SendMessage(owner_, WM_FRAME_GET_TEXT, self, reinterpret_cast<LParam>(&text));
    // The text as large as the preview shows the layer's, so that it fits the box as the layer's
    // text does (a font at the stored size alone overflows a small preview's box and shows only
    // the selection).
    const float s = static_cast<float>(dpiScale_) / 100.0f;
    editorFont_ = CreateThemeFont(static_cast<int>(s * static_cast<float>(format.size)), format.face);
    // Without a preview scale the font keeps the DPI-scaled size it was created with.
    if (const float k = GetCanvasPreviewScale(); editorFont_ && k > 0) {
        const float shown = static_cast<float>(format.size) * kTextPixelsPerSize * k;
        int pixels = std::max(kSmallestEditorPixels, static_cast<int>(shown));
        editorFont_->setPixelSize(pixels);
        // The editor is a little smaller than the box: a line taller than it is cut at its foot.
        const int room = EditorBounds().height - 2;
        if (const int line = QFontMetrics(*editorFont_).height(); line > room && room > 0) {
            // Shrinks in proportion to the line height. With an inner height of 42 the editor is
            // 38 high and room is 36; a 40 pixel font whose line is 48 high becomes 40 * 36 / 48 =
            // 30. The lower limit wins over the fit, so in a very low box the line can still be
            // taller than the room.
            pixels = std::max(kSmallestEditorPixels, pixels * room / line);
            editorFont_->setPixelSize(pixels);
        }
    }
    // The control is handed a pointer to the font, so the font lives in a member for as long as
    // the editor uses it.
    if (editorFont_)
        pui::SendMessage(editor_.Handle(), pui::WM_SETFONT, reinterpret_cast<WParam>(editorFont_.get()), 1);
    AfterDragStep();
    editor_.SetText(text);
    editor_.Show(true);
    pui::SetFocus(editor_.Handle());
    // The range 0 to -1 means the whole text, so the first typed character replaces it.
    pui::SendMessage(editor_.Handle(), pui::EM_SETSEL, 0, -1);
}

bool CTextFrameWindow::OnLButtonUp(WindowHandle, int, int, uint32_t) {
    if (Release()) OpenEditor();
    return true;
}

void CTextFrameWindow::Show(bool show) {
    if (!show) {
        clicked_ = false;
        HideEditor();
        // Answers only if an edit was open, so hiding twice posts once. The last argument is the
        // hidden state: 0 shows a layer that was visible before, 1 leaves a hidden one hidden.
        if (const auto wasVisible = TakeHiddenForEditing())
            pui::PostMessage(owner_, WM_FRAME_HIDE_LAYER, static_cast<WParam>(window_), *wasVisible ? 0 : 1);
    }
    CToolbarFrame::Show(show);
}

std::string CTextFrameWindow::EditorText() const { return editor_.GetWindowTextString(); }

void CTextFrameWindow::SetEditorText(const std::string& text) { editor_.SetText(text); }

void CTextFrameWindow::HideEditor() { editor_.Show(false); }

// Hands the earlier visibility over once and ends the edit; whoever takes it has to restore the
// layer, as later calls get nullopt.
std::optional<bool> CTextFrameWindow::TakeHiddenForEditing() {
    if (!editing_) return std::nullopt;
    editing_ = false;
    return layerWasVisible_;
}

LResult CTextFrameWindow::OnCtlColorEdit(WindowHandle, pui::ControlColors* colors, WindowHandle child, int) {
    // The second test matters when there is no editor: its handle is then kNoWindow and would
    // match a child of kNoWindow.
    if (child != editor_.Handle() || editor_.Handle() == pui::kNoWindow) return 0;
    // The cells behind the characters take the key colour, so the preview shows through them.
    if (colors) {
        colors->background = frame::kKeyColor;
        colors->brush = frame::kKeyColor;
        // Fetched from the owner on each request, so a new colour shows at the next repaint; the
        // mask drops the top byte.
        colors->text = OwnersFormat().clr & 0xFFFFFFu;
    }
    // The address of a member, so the brush outlives this call.
    return reinterpret_cast<LResult>(&keyBrush_);
}

}  // namespace ui
