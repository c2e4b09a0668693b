/*
 * Draws one tile and turns a press of its button into a message for the parent window. The
 * constructor sets the texts and reads the picture before any window exists; Create then makes the
 * tile's window first and the name and button inside it, and OnPaint draws the picture. The layout
 * constants are unscaled and go through ScaledByDpi where they are used.
 */
#include "view/mainwindow/recent_preview.h"

#include <filesystem>
#include <system_error>

#include "base/logfile.h"
#include "view/draw.h"
#include "view/percent_scale.h"

namespace ui {

namespace pui = platform::ui;

namespace {

constexpr int kTileWidth = 192, kTileHeight = 196;
// The box is 16:9, as 176 * 9 / 16 = 99, and fills the tile across: 8 + 176 + 8 = 192. Going down,
// 8 + 99 + 8 gives the name's top, 115, and 115 + 24 + 8 the button's, 147.
constexpr int kMargin = 8, kThumbnailWidth = 176, kThumbnailHeight = 99;
constexpr int kNameTop = 115, kNameHeight = 24;
constexpr int kButtonTop = 147, kButtonHeight = 32;
constexpr int kButtonColorId = 29;

}  // namespace

CRecentPreview::CRecentPreview(const std::string& name, const std::string& thumbnailPath, int index)
    : index_(index) {
    nameLabel_.SetText(name);
    // The name row is one text line high: a long address is cut with an ellipsis, not wrapped.
    nameLabel_.SetOptions(kLabelOneLine);
    addAgain_.SetText("Add again");
    addAgain_.SetAlignment(kAlignCentre);
    addAgain_.SetBackgroundColor(kButtonColorId);
    std::error_code error;
    // The error_code overload of exists reports a failure as false instead of throwing out of the
    // constructor.
    if (!thumbnailPath.empty() && std::filesystem::exists(thumbnailPath, error)) thumbnail_ = LoadGdipImage(thumbnailPath);
}

CRecentPreview::~CRecentPreview() = default;

bool CRecentPreview::Create(WindowHandle parent, int x, int y) {
    const Bounds tile{x, y, ScaledByDpi(kTileWidth), ScaledByDpi(kTileHeight)};
    if (!CWindow::Create(parent, "Static", pui::WS_CHILD, &tile, "", 0)) {
        g_logfile.PrintW("Failed to subclass window");
        return false;
    }
    const int inset = ScaledByDpi(kMargin);
    const int innerWidth = ScaledByDpi(kThumbnailWidth);
    nameLabel_.Create(window_, {inset, ScaledByDpi(kNameTop), innerWidth, ScaledByDpi(kNameHeight)});
    nameLabel_.Show(true);
    addAgain_.Create(window_, {inset, ScaledByDpi(kButtonTop), innerWidth, ScaledByDpi(kButtonHeight)});
    Show(true);
    return true;
}

void CRecentPreview::OnPaint(WindowHandle) {
    CPaintScope paint(*this);  // fills with the background, or the highlight while selected
    if (!paint.IsValid() || !thumbnail_) return;
    const int inset = ScaledByDpi(kMargin);
    const WindowRect box{inset, inset, inset + ScaledByDpi(kThumbnailWidth), inset + ScaledByDpi(kThumbnailHeight)};
    DrawImage(paint.Painter(), thumbnail_.get(), &box);
}

void CRecentPreview::OnCommand(WindowHandle, int id, WindowHandle, int) {
    if (id != kCmdAddAgain || window_ == pui::kNoWindow) return;
    // Posted, not sent, so the parent handles it after this method has returned.
    pui::PostMessage(pui::GetParent(window_), pui::WM_COMMAND,
                     pui::MakeWParam(kCmdAddAgain, static_cast<uint32_t>(index_)), static_cast<LParam>(window_));
}

}  // namespace ui
