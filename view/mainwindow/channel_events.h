#pragma once
// What the main window does when the core reports a channel's new stream state: the file
// recorder's error box and record button, or the channel list's row of that channel. UI thread
// only.
//
//   case WM_STREAM_STATE: OnChannelStateChanged(canvasPanel, topBar.ChannelList(), wParam, lParam);
#include <cstdint>

namespace ui {

class CCanvasPanel;
class CDialog;

// `channelList`: the top bar's channel list (null, or a list that is not a CDlgStreams, is left
// alone). `state`: the state the core posted.
void OnChannelStateChanged(CCanvasPanel& canvasPanel, CDialog* channelList, int32_t index, int32_t state);

}  // namespace ui
