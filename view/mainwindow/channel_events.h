#pragma once
// What the main window does with the channels: when the core reports a channel's new stream
// state (the file recorder's error box and record button, or the channel list's row of that
// channel, and the mini window's light of that channel), and when the user adds or edits a channel (the service chooser for a new one, then
// the channel settings). UI thread only.
//
//   case WM_STREAM_STATE:
//       OnChannelStateChanged(canvasPanel, topBar.ChannelList(), miniWindowHandle, wParam, lParam);
#include <cstdint>
#include <string>

#include "platform/ui/window.h"

namespace ui {

using platform::ui::WindowHandle;

class CCanvasPanel;
class CDialog;

// `channelList`: the top bar's channel list (null, or a list that is not a CDlgStreams, is left
// alone). `miniWindow`: the mini window, which gets WM_STREAM_STATE (index, state) posted on;
// kNoWindow while there is none. `state`: the state the core posted.
void OnChannelStateChanged(CCanvasPanel& canvasPanel, CDialog* channelList, WindowHandle miniWindow, int32_t index,
                           int32_t state);

// `index`: the channel to edit, -1 for a new one. The core gets the channel only after "Save and
// close"; an index the core does not know shows "Stream not found". `siteAddress`: the web
// site's base address for the chooser's contact link.
void EditChannel(WindowHandle mainWindow, int32_t index, const std::string& siteAddress);

}  // namespace ui
