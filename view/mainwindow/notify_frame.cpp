/*
 * Adds three icon buttons to the toolbar that the base class made, then places it; a frame that
 * came up without a toolbar window still counts as created.
 */
#include "view/mainwindow/notify_frame.h"

#include "view/mainwindow/canvas_panel.h"

namespace ui {

bool CNotifyFrame::CreateFrame(WindowHandle preview, WindowHandle owner, const WindowRect& layer) {
    if (!CreateToolbarFrame(preview, owner, layer, "")) return false;
    if (toolbar_.Handle() != platform::ui::kNoWindow) {
        toolbar_.AddButton(kCmdNotifierSettings, "IDI_SETTSx16", nullptr);
        toolbar_.AddButton(kCmdNotifierImage, "IDI_OPENFILEx16", nullptr);
        toolbar_.AddButton(kCmdCloseNotifier, "IDI_CROSSx16", nullptr);
        PlaceToolbar();
    }
    return true;
}

}  // namespace ui
