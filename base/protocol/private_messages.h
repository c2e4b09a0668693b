#pragma once
// The private window messages of the user interface (the WM_APP range): what the core, its
// worker threads and the windows post to one another. A message that carries a heap block passes
// it as the message's payload; the window layer frees it after the handler ran, also when the
// message cannot be delivered.
#include <cstdint>

#include "platform/ui/messages.h"

namespace ui {

// To the scene bar with lParam 0: rebuild the scene buttons. To a scene button's pane from the
// thumbnail writer: lParam is the address of the payload, the std::string path of the file saved.
inline constexpr uint32_t WM_THUMBNAIL_READY = 0x8001;
inline constexpr uint32_t WM_LAYOUT_CANVAS_PANEL = 0x8016;
inline constexpr uint32_t WM_FRAME_RESIZED = 0x8017;
inline constexpr uint32_t WM_FRAME_MOVED = 0x8018;
inline constexpr uint32_t WM_LAYER_EDITED = 0x8019;
inline constexpr uint32_t WM_LAYERS_CHANGED = 0x801A;
// From a layer frame to its owner (the layer row): wParam is the frame's window.
inline constexpr uint32_t WM_FRAME_GET_MEDIA_TIME = 0x801B;
inline constexpr uint32_t WM_FRAME_SET_MEDIA_TIME = 0x801C;
inline constexpr uint32_t WM_FRAME_HIDE_LAYER = 0x801D;
inline constexpr uint32_t WM_FRAME_GET_TEXT_FORMAT = 0x801E;
inline constexpr uint32_t WM_FRAME_GET_TEXT = 0x801F;
inline constexpr uint32_t WM_FRAME_IS_LAYER_VISIBLE = 0x8020;
inline constexpr uint32_t WM_MAIN_RESIZED = 0x8021;
inline constexpr uint32_t WM_MAIN_MOVED = 0x8022;
inline constexpr uint32_t WM_EDIT_CHANNEL = 0x8023;
inline constexpr uint32_t WM_SCENE_THUMBNAIL_STALE = 0x8024;
// From the core to the main window.
inline constexpr uint32_t WM_STREAM_ERROR_TEXT = 0x8025;
inline constexpr uint32_t WM_SCENE_ACTIVATED = 0x8028;
inline constexpr uint32_t WM_STREAM_STATE = 0x8029;
inline constexpr uint32_t WM_STREAM_EVENT = 0x802A;
inline constexpr uint32_t WM_STREAMS_ENDED = 0x802B;
inline constexpr uint32_t WM_STREAM_RETRY = 0x802C;
inline constexpr uint32_t WM_UPDATE_DOWNLOADED = 0x802D;
inline constexpr uint32_t WM_STREAMER_DESTROYED = 0x802E;
inline constexpr uint32_t WM_FRAME_TOGGLE_PAUSE = 0x802F;
inline constexpr uint32_t WM_FRAME_TOGGLE_LOOP = 0x8030;
inline constexpr uint32_t WM_FRAME_GET_PLAY_FLAGS = 0x8031;
inline constexpr uint32_t WM_FRAME_SCROLL = 0x8032;
inline constexpr uint32_t WM_FRAME_PAN = 0x8033;
inline constexpr uint32_t WM_REATTACH_PREVIEW = 0x8034;
inline constexpr uint32_t WM_PREVIEW_HOVER = 0x8035;
inline constexpr uint32_t WM_PREVIEW_CLICK = 0x8036;
inline constexpr uint32_t WM_PREVIEW_RIGHT_CLICK = 0x8037;
inline constexpr uint32_t WM_UPDATE_TITLE = 0x8038;
inline constexpr uint32_t WM_MINI_TOGGLE_MAXIMIZE = 0x8039;
inline constexpr uint32_t WM_PANEL_CHANGED = 0x803A;
inline constexpr uint32_t WM_PANEL_SET_EFFECT = 0x803B;

}  // namespace ui
