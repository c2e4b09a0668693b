/*
 * Builds and paints a titled box whose strip sits above a layer list, and finds the front layer at
 * a canvas point. The group's own window comes first, since the add button and the list are
 * created as its children. Their places derive from the theme's strip height, and later size
 * changes only stretch the list downwards. A press of the add button is passed to the parent under
 * the group's own command id.
 */
#include "view/mainwindow/layers_group.h"

#include "view/draw.h"
#include "view/theme.h"

namespace ui {

namespace pui = platform::ui;

namespace {

constexpr int kBackgroundColorId = 36;
constexpr int kTitleFontId = 72;
constexpr int kHintFontId = 68;
constexpr int kTitleColorId = 47;
constexpr int kHintColorId = 3;
constexpr int kTitleStripSizeId = 94;
constexpr int kAddButtonSizeId = 93;
constexpr int kGapSizeId = 105;
constexpr int kAlignNear = 2;

}  // namespace

CLayersGroup::CLayersGroup(int commandId, int listKind, bool hasAddButton)
    : CButton(commandId), hasAddButton_(hasAddButton), list_(listKind) {
    backgroundColorId_ = kBackgroundColorId;
    highlightColorId_ = kBackgroundColorId;
}

CLayersGroup::~CLayersGroup() = default;

bool CLayersGroup::CreateButton(WindowHandle parent, const WindowRect& rect) {
    // Without a theme there are no sizes to lay out by, so the button and list are left out; the
    // result still tells only whether the group's window exists.
    if (!CButton::CreateButton(parent, rect) || !theme_) return window_ != pui::kNoWindow;
    const int strip = theme_->GetSize(kTitleStripSizeId).cy;
    const auto client = pui::GetClientRect(window_).value_or(pui::Rect{});
    if (hasAddButton_) {
        addButton_ = std::make_unique<CButton>(kCmdGroupAdd);
        addButton_->SetBackgroundColor(backgroundColorId_);
        addButton_->SetIconName("IDI_ADD_LAYER");
        addButton_->SetIconPlacement(kIconCentred);
        const ThemeSize size = theme_->GetSize(kAddButtonSizeId);
        // The inset centres the button in the strip and also serves as its right margin: a strip
        // of 40 and a button 24 high give 8 on both counts.
        const int inset = (strip - size.cy) / 2;
        addButton_->CreateButton(window_, {client.width - inset - size.cx, inset, client.width - inset, inset + size.cy});
    }
    const WindowRect listRect{0, strip, client.width, client.height};
    list_.CreateInRect(window_, "Static", pui::WS_CHILD | pui::SS_NOTIFY, &listRect, "Item List", 0);
    Show(true);
    return window_ != pui::kNoWindow;
}

CLayerListItem* CLayersGroup::SelectLayerAt(int x, int y) {
    // Cleared before the search, so a point that hits no layer leaves nothing selected.
    list_.ClearSelection();
    CLayerListItem* found = nullptr;
    for (const auto& row : list_.Rows()) {
        const SourceDesc& r = row->Record();
        // The right and bottom edges are exclusive: a layer at x 100 with width 50 holds 100 to
        // 149, so two layers that touch never share a point.
        const bool inside = r.x <= x && x < r.x + r.width && r.y <= y && y < r.y + r.height;
        // A lower zOrder lies further in front. The comparison is strict, so of two equal ones the
        // earlier row wins.
        if (r.visible && inside && (!found || r.zOrder < found->Record().zOrder)) found = row.get();
    }
    if (found) list_.SelectById(found->Record().id);
    return found;
}

void CLayersGroup::OnPaint(WindowHandle) {
    CPaintScope paint(*this);
    if (!paint.IsValid() || !theme_) return;
    QPainter& painter = paint.Painter();
    const int strip = theme_->GetSize(kTitleStripSizeId).cy;
    const ThemeSize gap = theme_->GetSize(kGapSizeId);
    // Room for the add button is kept free even in a group that has none.
    const int titleRight = paint.Width() - theme_->GetSize(kAddButtonSizeId).cx - gap.cx;
    DrawControlText(painter, theme_->GetFont(kTitleFontId).Font(), ToQColor(theme_->GetColor(kTitleColorId)),
                    QRect(0, 0, titleRight, strip), title_, kAlignNear, true);
    if (!emptyHint_.empty() && list_.Rows().empty()) {
        // The hint's lower edge is 360 units at 100 % scale, or 540 at 150 %, whatever the group's
        // height. The rectangle takes a height, hence the strip and gap are subtracted.
        const int bottom = 360 * g_dpiScale / 100;
        const QRect hint(gap.cx, strip + gap.cy, paint.Width() - 2 * gap.cx, bottom - strip - gap.cy);
        DrawControlText(painter, theme_->GetFont(kHintFontId).Font(), ToQColor(theme_->GetColor(kHintColorId)),
                        hint, emptyHint_, 0, false);
    }
    // Drawn last, so that it lies over the title and the hint.
    if (dotFade_) DrawDotFade(painter, paint.Width(), paint.Height());
}

void CLayersGroup::OnMouseMove(WindowHandle, int, int, uint32_t) { callDefault_ = false; }

void CLayersGroup::OnCommand(WindowHandle, int id, WindowHandle, int) {
    if (id == kCmdGroupAdd) SendCommand(pui::GetParent(window_), commandId_, 1, window_);
}

void CLayersGroup::OnSize(WindowHandle, int, int, int height) {
    const auto bounds = pui::GetWindowBounds(list_.Handle());
    if (!bounds) return;
    // Only the height follows the group: a list whose top is at 40 becomes 560 high in a group of
    // 600, while its position and width stay.
    pui::SetWindowBounds(list_.Handle(), pui::Rect{bounds->x, bounds->y, bounds->width, height - bounds->y});
}

}  // namespace ui
