#include "view/mainwindow/channel_events.h"

#include "app/commands/codes.h"
#include "broadcast/stream_channel.h"
#include "platform/ui/message_box.h"
#include "view/dialogs/dlg_streams.h"
#include "view/mainwindow/canvas_panel.h"
#include "view/view.h"

namespace ui {

namespace pui = platform::ui;

void OnChannelStateChanged(CCanvasPanel& canvasPanel, CDialog* channelList, int32_t index, int32_t state) {
    if (!g_view) return;
    ChannelState record;
    record.index = index;
    g_view->DoCommand(kestrava::CMD_GET_CHANNEL_STATE, &record);
    if (record.flags & ChannelState::kFileRecorder) {
        if (state == ChannelState::kError)
            pui::MessageBox(pui::kNoWindow, "File recorder error.\n" + record.message, "Kestrava", pui::MB_ICONERROR);
        if (record.state == ChannelState::kClosed) {
            // The broadcaster lives on for the other channels: the recorder can start again.
            uint8_t streaming = 0;
            g_view->DoCommand(kestrava::CMD_IS_STREAMING, &streaming);
            if (streaming) canvasPanel.RefreshRecordButton();
        }
        return;
    }
    if (auto* list = dynamic_cast<CDlgStreams*>(channelList)) list->RedrawRow(index);
}

}  // namespace ui
