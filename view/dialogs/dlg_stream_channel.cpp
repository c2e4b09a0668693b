/*
 * Lets the user pick one service from a grid built from a single table. Control ids are computed
 * from the service index, so a click, the highlight and the result all convert between id and
 * index by adding or subtracting constants. The choice is stored nowhere but in the tiles'
 * selected flags: SelectTile sets them and SelectedService reads them.
 */
#include "view/dialogs/dlg_stream_channel.h"

#include <QPainter>

#include "view/button.h"
#include "view/draw.h"
#include "view/label.h"
#include "view/percent_scale.h"
#include "view/theme.h"

namespace ui {

namespace {

// One above the last tile id, so a click on the link is not taken for a tile.
constexpr int kContactLink = 18;

// `service` is the catalogue index the ids come from, not the position in the table, so tiles can
// be rearranged without changing what the opener receives. x and y are the top left corner of the
// icon button.
struct ServiceTile {
    int service;
    const char* name;
    int x, y;
    const char* icon;
};

// The chooser's own layout and names: the first ten services, a separator, the last four.
constexpr ServiceTile kTiles[] = {
    {0, "MyFreeCams", 32, 136, "IDI_STREAM_SELECT_MFC"},
    {2, "Chaturbate", 180, 136, "IDI_STREAM_SELECT_CHATUR"},
    {4, "BongaCams", 328, 136, "IDI_STREAM_SELECT_BONGA"},
    {13, "OnlyFans", 476, 136, "IDI_STREAM_SELECT_ONLYFANS"},
    {9, "Cam4", 32, 284, "IDI_STREAM_SELECT_CAM4"},
    {11, "Streamate", 180, 284, "IDI_STREAM_SELECT_STREAMATE"},
    {12, "Stripchat", 328, 284, "IDI_STREAM_SELECT_STRIPCHAT"},
    {1, "CamSoda", 476, 284, "IDI_STREAM_SELECT_SODA"},
    {10, "CamPlace", 32, 432, "IDI_STREAM_SELECT_CAMPLACE"},
    {8, "Custom", 180, 432, "IDI_STREAM_SELECT_CUSTOM"},
    {6, "Twitch", 32, 604, "IDI_STREAM_SELECT_TWITCH"},
    {5, "Mixer", 180, 604, "IDI_STREAM_SELECT_MIXER"},
    {7, "YouTube", 328, 604, "IDI_STREAM_SELECT_YOUTUBE"},
    {3, "Facebook Live", 476, 604, "IDI_STREAM_SELECT_FB"},
};

// Makes two buttons per service, the name directly under the icon. Service 13 at 476, 136 gets
// tile id 4 + 13 = 17 and name id 17 + 256 = 273, with the name at 136 + 96 = 232. A new service
// index above 13 also needs kLastServiceTile raised.
std::vector<ControlTemplate> ChooserTemplates() {
    std::vector<ControlTemplate> templates{{kControlLabel, "Select a channel", kFirstHeadlineId, {32, 80, 576, 32}}};
    for (const ServiceTile& tile : kTiles) {
        const auto id = static_cast<int16_t>(kFirstServiceTile + tile.service);
        templates.push_back({kControlButton, "", id, {tile.x, tile.y, 132, 96}});
        templates.push_back({kControlButton, tile.name, static_cast<int16_t>(id + kServiceNameOffset),
                             {tile.x, tile.y + 96, 132, 28}});
    }
    templates.push_back({kControlLabel, "Want your web site listed here?", kContactLink, {32, 770, 240, 28}});
    templates.push_back({kControlButton, "Continue", 1, {368, 772, 120, 32}});
    templates.push_back({kControlButton, "Cancel", 2, {496, 772, 120, 32}});
    return templates;
}

bool IsTile(int id) { return id >= kFirstServiceTile && id <= kLastServiceTile; }

}  // namespace

CDlgStreamChannel::CDlgStreamChannel(const std::string& siteAddress) {
    SetName("Add Channel");
    SetRequestedSize(640, 828);
    SetTemplates(ChooserTemplates());
    CreateControls();
    if (CControl* headline = FindControl(kFirstHeadlineId)) {
        headline->SetAlignment(kAlignCentre);
        headline->SetFontId(73);
    }
    for (const ServiceTile& tile : kTiles) {
        const int id = kFirstServiceTile + tile.service;
        if (auto* button = dynamic_cast<CButton*>(FindControl(id))) {
            button->SetBackgroundColor(22);
            button->SetIconName(tile.icon);
            button->SetIconPlacement(kIconCentred);
        }
        if (CControl* name = FindControl(id + kServiceNameOffset)) {
            name->SetTextColorId(3);
            name->SetAlignment(kAlignCentre);
        }
    }
    if (auto* contact = dynamic_cast<CLabel*>(FindControl(kContactLink))) {
        contact->SetAlignment(kAlignLeft);
        contact->SetTextColorId(29);
        // Without a site address the label is plain text, not a link that goes nowhere.
        if (!siteAddress.empty()) contact->SetLinkAddress(siteAddress + "/contact-us/");
    }
}

// The initial tile is marked after the base call, so SetInitialTile has to be called before the
// dialog is run.
bool CDlgStreamChannel::ShowControls() {
    CDialog::ShowControls();
    SelectTile(initialTile_);
    return true;
}

// Goes through the whole id range, clearing the old choice and marking the new one in the same
// pass. An id outside the range leaves no tile selected.
void CDlgStreamChannel::SelectTile(int tileId) {
    for (int id = kFirstServiceTile; id <= kLastServiceTile; ++id) {
        CControl* tile = FindControl(id);
        CControl* name = FindControl(id + kServiceNameOffset);
        if (!tile || !name) continue;
        const bool chosen = id == tileId;
        // Without a theme the border colour falls back to 0.
        tile->SetBorder(chosen ? ControlBorder{1, theme_ ? theme_->GetColor(23) : 0} : ControlBorder{});
        tile->SetBackgroundColor(chosen ? 21 : 22);
        tile->SetSelected(chosen);
        name->SetTextColorId(chosen ? 47 : 3);
        tile->Redraw();
        name->Redraw();
    }
}

std::optional<int> CDlgStreamChannel::SelectedService() const {
    for (int id = kFirstServiceTile; id <= kLastServiceTile; ++id)
        if (const CControl* tile = FindControl(id); tile && tile->IsSelected()) return id - kFirstServiceTile;
    return std::nullopt;
}

void CDlgStreamChannel::OnCommand(WindowHandle window, int id, WindowHandle control, int notifyCode) {
    if (IsTile(id))
        SelectTile(id);
    else if (IsTile(id - kServiceNameOffset))
        SelectTile(id - kServiceNameOffset);
    // Tile clicks are passed on as well; "Continue" and "Cancel" have no handling here and depend
    // on this call.
    CDialog::OnCommand(window, id, control, notifyCode);
}

void CDlgStreamChannel::OnPaint(WindowHandle) {
    CPaintScope paint(*this);
    if (!paint.IsValid() || !theme_) return;
    QPainter& painter = paint.Painter();
    painter.fillRect(QRect(0, 0, paint.Width(), paint.Height()), ToQColor(theme_->GetColor(backgroundColorId_)));
    DrawFrame(painter, paint.Width(), paint.Height());
    // The line between the first ten services and the last four.
    painter.setPen(QPen(ToQColor(theme_->GetColor(64)), 1));
    // The ends line up with the grid: 32 is the left edge of the first column and 476 + 132 = 608
    // the right edge of the last. The height of 572 falls between the upper names, ending at 432 +
    // 96 + 28 = 556, and the lower tiles at 604. Painting has to scale these layout units itself.
    painter.drawLine(ScaledByDpi(32), ScaledByDpi(572), ScaledByDpi(608), ScaledByDpi(572));
}

}  // namespace ui
