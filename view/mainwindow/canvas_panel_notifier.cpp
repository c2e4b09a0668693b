// The canvas panel's part in arranging the tip-notification area: the notifier frame over the
// preview, the notification preview under it, the picture its button chooses, and the frame's
// geometry kept as the notifier's area in canvas pixels.
#include "base/notifier_layout_query.h"
#include "base/protocol/codes.h"
#include "base/protocol/private_messages.h"
#include "view/dialogs/dlg_notifies.h"
#include "view/mainwindow/canvas_panel.h"
#include "view/mainwindow/core_requests.h"
#include "view/mainwindow/main_window_parts.h"

namespace ui {

namespace pui = platform::ui;
using namespace kestrava;

namespace {

constexpr int kFirstPlacementInset = 100;

}  // namespace

void CCanvasPanel::EditNotifier() {
    if (notifier_.Handle() == pui::kNoWindow) {
        const auto client = pui::GetClientRect(preview_.Handle()).value_or(pui::Rect{});
        const int inset = kFirstPlacementInset;
        if (!notifier_.CreateFrame(preview_.Handle(), window_,
                                   {inset, inset, client.width - inset, client.height - inset}))
            return;
    }
    NotifierLayoutQuery layout;
    CoreCommand(CMD_GET_NOTIFIER_LAYOUT, &layout);
    notifier_.PlaceOnCanvas({layout.x, layout.y, layout.width, layout.height});
    CoreCommand(CMD_SHOW_NOTIFICATION_PREVIEW);
    notifier_.Show(true);
}

void CCanvasPanel::CloseNotifier() {
    CoreCommand(CMD_HIDE_NOTIFICATION_PREVIEW);
    notifier_.Show(false);
}

void CCanvasPanel::ChooseNotifierImage() {
    if (const auto path = ChooseTipImage()) {
        NotifierImageRequest request{"", *path};
        CoreCommand(CMD_UPDATE_NOTIFIER_ITEMS, &request);
    }
}

void CCanvasPanel::ApplyNotifierFrame(uint32_t message, const FrameGeometry* geometry) {
    const float scale = GetCanvasPreviewScale();
    // Without a canvas there is no area to take.
    if (!geometry || !(scale > 0.0f)) return;
    const auto canvas = [scale](int32_t v) { return static_cast<int32_t>(static_cast<float>(v) / scale); };
    NotifierLayoutQuery layout;
    CoreCommand(CMD_GET_NOTIFIER_LAYOUT, &layout);
    layout.x = canvas(geometry->x);
    layout.y = canvas(geometry->y);
    if (message == WM_FRAME_RESIZED) {
        layout.width = canvas(geometry->width);
        layout.height = canvas(geometry->height);
        for (size_t i = 0; i < layout.cornerRadii.size(); ++i)
            layout.cornerRadii[i] = canvas(static_cast<int32_t>(geometry->radii[i]));
    }
    CoreCommand(CMD_SET_NOTIFIER_LAYOUT, &layout);
}

}  // namespace ui
