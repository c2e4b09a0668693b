#pragma once
// One row of the channel list: the on/off slider (which also lights up with the stream's state),
// the gear (edit) and the trash (delete), the service icon and name, the channel's name and the
// size and frame rate of its preset. The row reads its channel from the core on every Redraw;
// gear and trash go to the list window as WM_COMMAND with the row index in the high word.
// UI thread only.
//
//   ui::CStreamListItem row(listWindow, 0);
//   row.Redraw();  // reads channel 0 and shows it
#include <cstdint>
#include <string>

#include "view/button.h"
#include "view/window.h"

namespace ui {

// Control ids of a row's buttons (also the command ids the list receives).
inline constexpr int kRowTrash = 5;
inline constexpr int kRowGear = 6;
inline constexpr int kRowSlider = 7;

// The slider icon of a channel: its active flag and, when active, the state of its stream.
std::string SliderIconFor(bool active, int32_t state);
// A frame rate as the row prints it: two decimals only when the rate has a fractional part.
std::string FormatRowFrameRate(double rate);

class CStreamListItem : public CWindow {
public:
    CStreamListItem(WindowHandle listWindow, int32_t rowIndex);
    ~CStreamListItem() override;

    // Reads the channel; a channel that cannot be read leaves the row as it was.
    void Redraw() override;
    void OnPaint(WindowHandle window) override;
    void OnCommand(WindowHandle window, int id, WindowHandle control, int notifyCode) override;
    // Switches the channel on or off (the core starts or stops its stream while broadcasting).
    void ToggleActive();

    int32_t RowIndex() const { return rowIndex_; }
    void SetRowIndex(int32_t index) { rowIndex_ = index; }
    bool Active() const { return active_; }
    const std::string& ServiceName() const { return serviceName_; }
    const std::string& ChannelName() const { return channelName_; }
    const std::string& ServiceIcon() const { return serviceIcon_; }
    // "1280x720" and "25": the texts after RESOLUTION and FPS.
    std::string ResolutionText() const;
    std::string FrameRateText() const { return FormatRowFrameRate(frameRate_); }
    CButton& Slider() { return slider_; }
    CButton& Trash() { return trash_; }
    CButton& Gear() { return gear_; }

private:
    void CreateRowWindow();
    void PostToList(int id);
    void RedrawNow();

    int32_t rowIndex_;
    WindowHandle listWindow_;
    CButton slider_{kRowSlider};
    CButton trash_{kRowTrash};
    CButton gear_{kRowGear};
    int32_t serviceIndex_ = 0;
    bool active_ = true;
    std::string serviceName_;
    std::string serviceIcon_;
    std::string channelName_;
    int32_t width_ = 1280;
    int32_t height_ = 720;
    double frameRate_ = 25.0;
};

}  // namespace ui
