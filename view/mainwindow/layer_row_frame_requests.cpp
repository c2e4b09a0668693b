// The requests of a layer's frame as its row answers them: geometry from the preview into the
// layer's canvas rectangle, media time, visibility, text, playback, scroll and pan. Requests
// that carry an address read or fill it only when it is there; text requests answer only for a
// text layer.
#include <string>

#include "base/protocol/codes.h"
#include "base/protocol/private_messages.h"
#include "view/mainwindow/core_requests.h"
#include "view/mainwindow/layer_list_item.h"
#include "view/mainwindow/main_window_parts.h"

namespace ui {

namespace pui = platform::ui;
using namespace kestrava;

namespace {

template <class T>
T* At(LParam lParam) {
    return reinterpret_cast<T*>(lParam);
}

}  // namespace

// An answer of 0 still counts as an answer, because the optional is tested for holding a value and
// not for the value itself. Only messages for which AnswerFrame returns nullopt go on to CButton.
LResult CLayerListItem::OnMessage(WindowHandle window, uint32_t message, WParam wParam, LParam lParam) {
    if (const auto answer = AnswerFrame(message, wParam, lParam)) return *answer;
    return CButton::OnMessage(window, message, wParam, lParam);
}

std::optional<LResult> CLayerListItem::AnswerFrame(uint32_t message, WParam, LParam lParam) {
    const WindowHandle list = pui::GetParent(window_);
    switch (message) {
    case WM_FRAME_RESIZED:
    case WM_FRAME_MOVED: {
        const FrameGeometry* geometry = At<FrameGeometry>(lParam);
        if (!geometry) return 0;
        // Without a scale there is no canvas point to take.
        const float scale = GetCanvasPreviewScale();
        // Written as a negated comparison so that a NaN is turned away along with zero; dividing
        // by either would give values that cannot be converted to an integer.
        if (!(scale > 0.0f)) return 0;
        // The scale is preview pixels per canvas pixel, so dividing leads back to the canvas. The
        // cast cuts toward zero: at scale 0.75 a preview x of 100 becomes 133, and -100 becomes
        // -133.
        const auto canvas = [scale](double v) { return static_cast<int32_t>(v / scale); };
        record_.x = canvas(geometry->x);
        record_.y = canvas(geometry->y);
        // A move carries only a new position; the record's size and corners stay as they were.
        if (message == WM_FRAME_RESIZED) {
            record_.width = canvas(geometry->width);
            record_.height = canvas(geometry->height);
            for (size_t i = 0; i < record_.corners.size(); ++i)
                record_.corners[i] = static_cast<uint32_t>(static_cast<double>(geometry->radii[i]) / scale);
        }
        CoreCommand(CMD_SET_LAYER_GEOMETRY, &record_);
        // The frame is told the source's native size, not the canvas size worked out above.
        if (message == WM_FRAME_RESIZED)
            if (IFrameWindow* frame = GetFrame()) frame->SetSourceSize(record_.nativeWidth, record_.nativeHeight);
        // Posted rather than sent, so the list deals with the edit only after this request has
        // returned.
        pui::PostMessage(list, WM_LAYER_EDITED, 0, 0);
        return 0;
    }
    case WM_FRAME_GET_MEDIA_TIME:
        if (auto* time = At<FrameMediaTime>(lParam)) {
            // The row's record serves as the request's buffer: the core's answer is read back from
            // its media fields, so the row's own copy is refreshed as well.
            CoreCommand(CMD_GET_MEDIA_POSITION, &record_);
            *time = {static_cast<uint32_t>(record_.mediaDuration), static_cast<uint32_t>(record_.mediaPosition)};
        }
        return 0;
    case WM_FRAME_SET_MEDIA_TIME:
        if (const auto* time = At<FrameMediaTime>(lParam)) {
            record_.mediaDuration = static_cast<int32_t>(time->duration);
            record_.mediaPosition = static_cast<int32_t>(time->position);
            CoreCommand(CMD_SET_MEDIA_POSITION, &record_);
        }
        return 0;
    case WM_FRAME_HIDE_LAYER: {
        // The parameter says "hide", the record says "visible", so the sense is turned round: 0
        // shows the layer, anything else hides it. OnTextEditEvent posts this message with the
        // same meaning.
        const bool visible = lParam == 0;
        // A request for the state the layer already has does not reach the core.
        if (record_.visible != visible) {
            record_.visible = visible;
            CoreCommand(CMD_SET_LAYER_VISIBLE, &record_);
        }
        return 0;
    }
    case WM_FRAME_GET_TEXT_FORMAT:
        // For another kind of layer the caller's format stays untouched, yet the result is 0 in
        // both cases, so the result does not tell whether it was filled.
        if (auto* format = At<TextFormat>(lParam); format && record_.kind == kSourceText) {
            CoreCommand(CMD_GET_TEXT_SOURCE, &record_);
            *format = record_.format;
        }
        return 0;
    case WM_FRAME_GET_TEXT:
        if (auto* text = At<std::string>(lParam); text && record_.kind == kSourceText) {
            CoreCommand(CMD_GET_TEXT_SOURCE, &record_);
            *text = record_.text;
        }
        return 0;
    case WM_FRAME_IS_LAYER_VISIBLE: return record_.visible ? 1 : 0;
    case WM_FRAME_TOGGLE_PAUSE:
        // The flags are fetched first so that the toggle starts from the core's state and does not
        // write back an outdated copy of the other flags.
        CoreCommand(CMD_GET_PLAYBACK_FLAGS, &record_);
        // Pause is set only on a source that runs and is not yet paused. In every other case it is
        // cleared, so toggling a source that is not running never leaves it paused.
        if ((record_.flags & kSourceFlagRunning) && !(record_.flags & kSourceFlagPaused))
            record_.flags |= kSourceFlagPaused;
        else
            record_.flags &= ~kSourceFlagPaused;
        CoreCommand(CMD_SET_PLAYBACK_FLAGS, &record_);
        return 0;
    case WM_FRAME_TOGGLE_LOOP:
        CoreCommand(CMD_GET_PLAYBACK_FLAGS, &record_);
        record_.flags ^= kSourceFlagLoop;
        CoreCommand(CMD_SET_PLAYBACK_FLAGS, &record_);
        return 0;
    case WM_FRAME_GET_PLAY_FLAGS:
        if (auto* flags = At<FramePlayFlags>(lParam)) {
            // Each flag is reduced to 0 or 1 before the cast, since a mask bit above the lowest
            // eight would be lost in a byte.
            CoreCommand(CMD_GET_PLAYBACK_FLAGS, &record_);
            *flags = {static_cast<uint8_t>((record_.flags & kSourceFlagPaused) ? 1 : 0),
                      static_cast<uint8_t>((record_.flags & kSourceFlagLoop) ? 1 : 0),
                      static_cast<uint8_t>((record_.flags & kSourceFlagRunning) ? 1 : 0)};
        }
        return 0;
    case WM_FRAME_SCROLL:
        record_.properties["scroll"] = {std::to_string(lParam)};
        CoreCommand(CMD_SCROLL_SOURCE, &record_);
        return 0;
    case WM_FRAME_PAN:
        // Both distances travel packed in the one parameter and are stored as decimal strings, x
        // first and y second.
        record_.properties["pan"] = {std::to_string(pui::GetXParam(lParam)), std::to_string(pui::GetYParam(lParam))};
        CoreCommand(CMD_PAN_SOURCE, &record_);
        return 0;
    default: return std::nullopt;
    }
}

}  // namespace ui
