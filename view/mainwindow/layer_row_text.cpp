// The commands of a text layer's frame as its row carries them out: the toolbar's look buttons,
// the colour choices, the case, blink and scroll items, the font and size boxes, and the
// in-place editor's end.
#include <charconv>

#include "base/protocol/codes.h"
#include "base/protocol/private_messages.h"
#include "base/text.h"
#include "platform/ui/choosers.h"
#include "view/mainwindow/core_requests.h"
#include "view/mainwindow/layer_list_item.h"
#include "view/theme.h"

namespace ui {

namespace pui = platform::ui;
using namespace kestrava;

namespace {

// Bits of TextFormat::flags. The blink and scroll commands below never leave both of their bits
// set.
constexpr uint32_t kBold = 1u << 0;
constexpr uint32_t kItalic = 1u << 1;
constexpr uint32_t kUnderline = 1u << 2;
constexpr uint32_t kStrike = 1u << 3;
constexpr uint32_t kStroke = 1u << 4;
constexpr uint32_t kScroll = 1u << 5;
constexpr uint32_t kBlink = 1u << 6;
constexpr size_t kMaxFaceLength = 255;
constexpr int kChoiceMade = 1;

// The leading decimal integer of the text; nothing when it starts with none.
std::optional<int> LeadingInteger(const std::string& text) {
    // Spaces are skipped by hand because from_chars does not skip them. "72 pt" gives 72, while
    // "pt 72", an empty text or a number too large for an int gives nothing.
    const char* first = text.data();
    const char* last = text.data() + text.size();
    while (first != last && *first == ' ') ++first;
    int value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end == first) return std::nullopt;
    return value;
}

}  // namespace

// Null for a layer of another kind, for a row without a frame and for a frame that is not a text
// frame, so callers need only this one check.
ITextFrameWindow* CLayerListItem::TextFrame() {
    return record_.kind == kSourceText ? dynamic_cast<ITextFrameWindow*>(GetFrame()) : nullptr;
}

void CLayerListItem::SetTextSource() { CoreCommand(CMD_SET_TEXT_SOURCE, &record_); }

void CLayerListItem::RefreshToolbar() {
    if (ITextFrameWindow* frame = TextFrame()) frame->UpdateToolbar(record_.format);
}

std::optional<uint32_t> CLayerListItem::ChooseColor(WindowHandle owner) const {
    return pui::GetChoosers().PickColor(owner, record_.format.clr);
}

// The result says whether the id belongs to the text commands, not whether something changed: an
// id in the range is reported as handled even on a layer that is not text.
bool CLayerListItem::RunTextCommand(int id, WindowHandle control, int notifyCode) {
    // This relies on the align-centre id being the lowest and the size box id the highest of the
    // text commands; a new id outside them would never reach the switch.
    if (id < kCmdTextAlignCentre || id > kCmdTextSizeBox) return false;
    // Only a text layer's frame has the toolbar and the editor.
    if (record_.kind != kSourceText) return true;
    TextFormat& format = record_.format;
    // For the looks that are a single bit: the change goes to the core first, then the toolbar is
    // brought in line with the record.
    const auto flip = [&](uint32_t bit) {
        format.flags ^= bit;
        SetTextSource();
        RefreshToolbar();
    };
    switch (id) {
    case kCmdTextAlignCentre:
    case kCmdTextAlignLeft:
    case kCmdTextAlignRight:
        // The alignment is the id's distance from the first of three consecutive ids: centre 36943
        // gives 0, left 36944 gives 1 and right 36945 gives 2. Renumbering them would change the
        // stored values.
        format.align = id - kCmdTextAlignCentre;
        SetTextSource();
        RefreshToolbar();
        return true;
    case kCmdTextBold: flip(kBold); return true;
    case kCmdTextItalic: flip(kItalic); return true;
    case kCmdTextUnderline: flip(kUnderline); return true;
    case kCmdTextStrike: flip(kStrike); return true;
    case kCmdTextStroke:
        format.flags ^= kStroke;
        // The switch is sent before the chooser opens, and a second time only when a colour was
        // picked. Turning the stroke off asks for no colour.
        SetTextSource();
        if (format.flags & kStroke) {
            // Cancelled: the stroke stays on in its old colour.
            if (const auto color = ChooseColor(control)) {
                format.strokeColor = *color;
                SetTextSource();
            }
        }
        RefreshToolbar();
        return true;
    case kCmdTextColor:
        if (const auto color = ChooseColor(control)) {
            format.clr = *color;
            SetTextSource();
        }
        return true;
    case kCmdTextCaseDefault:
    case kCmdTextCapitalWords:
    case kCmdTextCapitalSentences:
        format.caps = id == kCmdTextCaseDefault ? 0 : id == kCmdTextCapitalWords ? 1 : 2;
        SetTextSource();
        return true;
    case kCmdTextBlink:
        format.blinkValue = 100;
        // Scroll is cleared before blink is flipped, which keeps the two exclusive: with only
        // scroll on, 0x20 becomes 0x40, and a second press gives 0. Bits of the other looks pass
        // through unchanged.
        format.flags = (format.flags & ~kScroll) ^ kBlink;
        SetTextSource();
        return true;
    case kCmdTextScroll:
        format.scrollValue = 4;
        // The mirror of the blink case: with only blink on, 0x40 becomes 0x20, and pressing again
        // clears it.
        format.flags = (format.flags & ~kBlink) ^ kScroll;
        SetTextSource();
        return true;
    case kCmdTextEditor: OnTextEditEvent(notifyCode); return true;
    case kCmdTextFontBox:
        if (notifyCode == kChoiceMade) {
            // The cut counts bytes of the string, not characters.
            format.face = pui::GetWindowText(control).substr(0, kMaxFaceLength);
            SetTextSource();
        }
        return true;
    case kCmdTextSizeBox:
        if (notifyCode == kChoiceMade) {
            // Stored at the screen's scale, as the text frame's box offers it.
            if (const auto size = LeadingInteger(pui::GetWindowText(control))) {
                // At a g_dpiScale of 150 a choice of 24 is stored as 36. Fractions are cut off: at
                // 125 a choice of 17 gives 21.25 and is stored as 21.
                format.size = static_cast<int32_t>(static_cast<float>(g_dpiScale) / 100.0f * static_cast<float>(*size));
                SetTextSource();
            }
        }
        return true;
    default: return true;  // the buttons that open the case and "more" menus
    }
}

// Ends in-place editing. Enter and loss of focus both commit, Escape discards, and any other event
// leaves the editor open.
void CLayerListItem::OnTextEditEvent(int event) {
    ITextFrameWindow* frame = TextFrame();
    if (!frame) return;
    const bool commit = event == kTextEditEnter || event == kTextEditFocusLost;
    if (!commit && event != kTextEditEscape) return;
    // Copied before the editor is reset or hidden, so a commit works with what was typed.
    const std::string edited = frame->EditorText();
    if (!commit) frame->SetEditorText(record_.text);
    frame->HideEditor();
    // A value is there only when a visibility has to be put back. The row posts the request to
    // itself, with 0 for a layer that was visible and 1 for one that was not, as AnswerFrame reads
    // it.
    if (const auto wasVisible = frame->TakeHiddenForEditing())
        pui::PostMessage(window_, WM_FRAME_HIDE_LAYER, static_cast<WParam>(GetFrame()->Handle()), *wasVisible ? 0 : 1);
    if (!commit) return;
    // The layer's name follows its text, so a commit updates both in the record and sends the core
    // one command for each.
    record_.text = edited;
    record_.name = ShortenText(edited);
    SetTextSource();
    CoreCommand(CMD_SET_SOURCE_NAME, &record_);
    Redraw();
}

}  // namespace ui
