#pragma once
// One row of the "Audio Mixer" list: a microphone, the system's sound, an audio file or the
// sound of a video file. The source's icon and name, a delete button (none for a video's sound,
// which goes with its video), a settings button that is never enabled, and on the second line
// a mute button, the volume slider and a speaker mark, with a dotted level line below. Mute and
// volume act on the source's mixer track (its source number); the state shown is read again
// from the core at every rebuild of the list. No frame and no menu. UI thread only.
#include "view/mainwindow/layer_list_item.h"
#include "view/vol_slider.h"

namespace ui {

class CAudioListItem : public CLayerListItem {
public:
    explicit CAudioListItem(const SourceDesc& record);
    ~CAudioListItem() override;

    void CreateButtons() override;
    // The mute icon and slider state from the track; the volume clamped to 0..100.
    void UpdateState() override;
    void OnPaint(WindowHandle window) override;
    void OnCommand(WindowHandle window, int id, WindowHandle control, int notifyCode) override;

    CVolSlider& Slider() { return slider_; }

private:
    // The mute button's icon and the slider's enabling.
    void ShowMuted(bool muted);

    CVolSlider slider_;
};

}  // namespace ui
