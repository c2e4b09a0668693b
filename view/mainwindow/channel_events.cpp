/*
 * Brings the core's stream state reports to the interface and runs the dialogs that add or edit a
 * channel. A report is shown first, through the recorder's message box and button or the channel's
 * row in the list, and then passed on to the mini window. Editing works on a local copy: the
 * dialogs change the copy, and one command hands it to the core after the settings were saved.
 * Without a g_view both entry points do nothing.
 */
#include "view/mainwindow/channel_events.h"

#include "base/protocol/codes.h"
#include "base/protocol/private_messages.h"
#include "broadcast/service_catalogue.h"
#include "broadcast/stream_channel.h"
#include "platform/ui/message_box.h"
#include "view/dialogs/dlg_stream_basic.h"
#include "view/dialogs/dlg_stream_channel.h"
#include "view/dialogs/dlg_streams.h"
#include "view/mainwindow/canvas_panel.h"
#include "view/view.h"

namespace ui {

namespace pui = platform::ui;

namespace {

// `state` is what was reported, record.state what the core answers now, and the two can differ
// when the channel has moved on in between. The error box goes by the first, the record button by
// the second.
void ShowChannelState(CCanvasPanel& canvasPanel, CDialog* channelList, int32_t index, int32_t state) {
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

}  // namespace

void OnChannelStateChanged(CCanvasPanel& canvasPanel, CDialog* channelList, WindowHandle miniWindow, int32_t index,
                           int32_t state) {
    if (!g_view) return;
    ShowChannelState(canvasPanel, channelList, index, state);
    if (miniWindow != pui::kNoWindow) pui::PostMessage(miniWindow, WM_STREAM_STATE, static_cast<pui::WParam>(index), state);
}

namespace {

// The settings dialog filled from the channel and its service; false when it was not saved.
bool EditSettings(StreamChannel& channel) {
    CDlgStreamBasic settings;
    // Null for a service the catalogue does not have; the dialog then gets an empty name and icon
    // and no list of servers.
    const ServiceInfo* service = FindServiceInfo(channel.serviceIndex);
    settings.SetService(service ? service->iconName : std::string(), service ? service->displayName : std::string(),
                        channel.serviceIndex == kCustomServiceIndex);
    settings.SetPresetSid(channel.preset);
    if (service) settings.SetControlItems(kBasicUrl, service->servers);
    settings.SetControlText(kBasicUrl, channel.url);
    settings.SetControlText(kBasicName, channel.displayName);
    settings.SetControlText(kBasicKey, channel.streamKey);
    // Leaves before anything is written to the channel, so a cancelled dialog changes nothing.
    if (settings.DoModal() != kDialogOk) return false;
    // Hidden but not yet destroyed, so its controls can still be read below.
    settings.Show(false);
    settings.GetControlText(kBasicKey, channel.streamKey);
    settings.GetControlText(kBasicUrl, channel.url);
    settings.GetControlText(kBasicName, channel.displayName);
    channel.preset = settings.PresetSid();
    return true;
}

}  // namespace

void EditChannel(WindowHandle mainWindow, int32_t index, const std::string& siteAddress) {
    if (!g_view) return;
    ChannelQuery query;
    query.index = index;
    // For a new channel the query is skipped, and the dialogs start from the default values of
    // query.channel.
    if (index != -1 && !g_view->DoCommand(kestrava::CMD_GET_CHANNEL, &query)) {
        pui::MessageBox(mainWindow, "Stream not found", "Error", pui::MB_ICONWARNING);
        return;
    }
    StreamChannel& channel = query.channel;
    // The modal runs disable the main window, which lowers its curtain over it.
    CDlgStreamChannel chooser(siteAddress);
    chooser.SetInitialTile(kFirstServiceTile + channel.serviceIndex);
    bool go = true;
    if (index == -1) {
        go = chooser.DoModal() == kDialogOk;
        if (go) {
            chooser.Show(false);
            // With no service selected the channel keeps the one it had.
            channel.serviceIndex = chooser.SelectedService().value_or(channel.serviceIndex);
        }
    }
    // A new channel is sent alone; a changed one goes as the whole query, whose index tells the
    // core which channel to replace.
    if (go && EditSettings(channel)) {
        if (index == -1)
            g_view->DoCommand(kestrava::CMD_ADD_CHANNEL, &channel);
        else
            g_view->DoCommand(kestrava::CMD_SET_CHANNEL, &query);
    }
    // Reached after a cancel as well, so the main window does not stay disabled.
    pui::EnableWindow(mainWindow, true);
    pui::RaiseWindow(mainWindow);
}

}  // namespace ui
