#include "view/mainwindow/layer_list_item.h"

#include "view/draw.h"
#include "view/theme.h"

namespace ui {

namespace pui = platform::ui;

namespace {

constexpr int kBackgroundColorId = 36;
constexpr int kSelectedColorId = 28;
constexpr int kTextColorId = 47;
constexpr int kNameFontId = 68;
constexpr int kIconSize = 18;
constexpr int kMargin = 8;

int Scaled(int design) { return design * g_dpiScale / 100; }

}  // namespace

const char* SourceKindIcon(int32_t kind) {
    switch (kind) {
    case kSourceWebcam: return "IDI_ADD_WEBCAM";
    case kSourceWindow: return "IDI_ADD_WINDOW";
    case kSourceImages: return "IDI_ADD_IMAGE";
    case kSourceMediaFile: return "IDI_ADD_VIDEO";
    case kSourceMonitor: return "IDI_ADD_SCREEN";
    case kSourceText: return "IDI_ADD_TEXT";
    case kSourceIpCamera: return "IDI_ADD_IPCAM";
    case kSourceWebPage: return "IDI_ADD_BROWSER";
    case kSourceImagePlugin:
    case kSourceWebPlugin: return "IDI_ADD_PLUGIN";
    case kSourceMicrophone: return "IDI_ADD_MIKE";
    case kSourceSystemAudio: return "IDI_ADD_SYSAUDIO";
    case kSourceAudioFile:
    case kSourceMediaAudio: return "IDI_ADD_AUDIO";
    case kSourcePlaylist: return "IDI_ADD_PLAYLIST";
    default: return "";
    }
}

CLayerListItem::CLayerListItem(const SourceDesc& record) : record_(record) {
    backgroundColorId_ = kBackgroundColorId;
    highlightColorId_ = kSelectedColorId;
}

CLayerListItem::~CLayerListItem() = default;

int CLayerListItem::DesignHeight() const { return record_.kind >= kSourceMicrophone ? 88 : 40; }

bool CLayerListItem::Create(WindowHandle list, int width) {
    const Bounds bounds{0, 0, width, Scaled(DesignHeight())};
    if (!CWindow::Create(list, "Static", pui::WS_CHILD | pui::SS_NOTIFY, &bounds, record_.name, 0)) return false;
    Show(true);
    return true;
}

void CLayerListItem::OnPaint(WindowHandle) {
    CPaintScope paint(*this);
    if (!paint.IsValid() || !theme_) return;
    const int icon = Scaled(kIconSize);
    const int margin = Scaled(kMargin);
    const int rowHeight = Scaled(40);
    const int top = (rowHeight - icon) / 2;
    const char* iconName = SourceKindIcon(record_.kind);
    // The kind icons are drawn dark for the light add-source menu; the row is dark.
    if (*iconName) DrawResourceImage(paint.Painter(), {margin, top, margin + icon, top + icon}, iconName, true, 1.0f);
    const QRect text(margin * 2 + icon, 0, paint.Width() - margin * 3 - icon, rowHeight);
    DrawControlText(paint.Painter(), theme_->GetFont(kNameFontId).Font(), ToQColor(theme_->GetColor(kTextColorId)),
                    text, record_.name, 2, true);
}

bool CLayerListItem::OnLButtonUp(WindowHandle window, int x, int y, uint32_t) {
    const auto client = pui::GetClientRect(window).value_or(pui::Rect{});
    if (x >= 0 && y >= 0 && x < client.width && y < client.height)
        SendCommand(pui::GetParent(window), kCmdLayerRowClick, 0, window);
    return true;
}

}  // namespace ui
