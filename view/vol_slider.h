#pragma once
// The volume slider of an audio mixer row: a plain line with a knob, 0 to 100. Its owner sets
// the volume, the enabled flag and the notify value; while enabled, a press and every move of
// the drag send the parent WM_COMMAND at once, wParam = MAKEWPARAM(notify value, 36980),
// lParam = the volume. A disabled slider paints its knob grey and ignores the mouse. UI thread
// only.
#include <cstdint>

#include "view/control.h"

namespace ui {

// The high word of the volume slider's WM_COMMAND.
inline constexpr uint32_t kVolumeChanged = 36980;

class CVolSlider : public CControl {
public:
    CVolSlider();
    ~CVolSlider() override;

    using CControl::Create;
    // A "Static" window titled "Volume slider"; the owner shows it.
    bool Create(WindowHandle parent, const Bounds& bounds) override;
    void OnPaint(WindowHandle window) override;
    bool OnLButtonDown(WindowHandle window, bool doubleClick, int x, int y, uint32_t keyFlags) override;
    bool OnLButtonUp(WindowHandle window, int x, int y, uint32_t keyFlags) override;
    void OnMouseMove(WindowHandle window, int x, int y, uint32_t keyFlags) override;

    // The volume under the client x, stored, painted and reported.
    void TrackMouse(int x);

    int Volume() const { return volume_; }
    void SetVolume(int volume) { volume_ = volume; }

private:
    int volume_ = 0;
};

}  // namespace ui
