#pragma once
// The children of the mini window (mini_window.h): the title strip across its top (close and
// maximise buttons, a channel's service icon and "name: state" text) and the controls area below
// it (one coloured indicator per channel and the resize grip). Both only overlay the live
// picture: the strip is half see-through while it has no text, the controls area shows nothing
// but its indicators and grip, and the mouse input that reaches either of them away from its
// buttons goes on to the mini window, as if they were not there. UI thread only.
#include <QRect>
#include <QStringList>
#include <memory>
#include <string>
#include <vector>

#include "view/button.h"
#include "view/window.h"

namespace ui {

// Commands of the strip's buttons and the first indicator's (the indicator of channel i sends
// kCmdMiniIndicator + i).
inline constexpr int kCmdMiniClose = 36885;
inline constexpr int kCmdMiniMaximize = 37016;
inline constexpr int kCmdMiniIndicator = 0xC000;
inline constexpr int kMiniIndicatorCount = 100;

// The strip's opacity without and with text.
inline constexpr uint8_t kMiniStripAlpha = 160;
inline constexpr uint8_t kMiniStripTextAlpha = 255;

// The strip's height: the title button's height and the text padding above and below it.
int MiniStripHeight(const CTheme* theme);

// One channel's light: a white-rimmed square in the colour of its state's kind.
class CMiniIndicator : public CButton {
public:
    CMiniIndicator(int channelIndex, int kind);
    int ChannelIndex() const { return channelIndex_; }
    int Kind() const { return kind_; }
    // Redraws when the kind changes.
    void SetKind(int kind);
    void OnPaint(WindowHandle window) override;

private:
    int channelIndex_;
    int kind_;
};

class CMiniTitleWindow : public CWindow {
public:
    CMiniTitleWindow();
    ~CMiniTitleWindow() override;

    // The strip of the given width at the top of the mini window, with its buttons; false when
    // its window cannot be made.
    bool Create(WindowHandle miniWindow, int width);
    // The strip across the top of a mini window of this width, the buttons at its right end.
    void Layout(int width);
    // The text and the service whose icon goes with it (kServiceCount or more: none); opaque
    // with a text, see-through without. False when the text was already shown.
    bool SetText(const std::string& text, int serviceIndex);
    const std::string& Text() const { return text_; }
    int ServiceIndex() const { return serviceIndex_; }
    uint8_t Alpha() const { return text_.empty() ? kMiniStripAlpha : kMiniStripTextAlpha; }
    CButton& CloseButton() { return closeButton_; }
    CButton& MaximizeButton() { return maximizeButton_; }

    void OnPaint(WindowHandle window) override;
    void OnCommand(WindowHandle window, int id, WindowHandle control, int notifyCode) override;

protected:
    bool OnWindowMessage(WindowHandle window, uint32_t message, WParam wParam, LParam lParam,
                         LResult& result) override;

    // The strip's height at this width: one strip height, or as many lines as the text needs.
    int HeightFor(int width) const;

private:
    // Where the text goes in a strip of this width: right of the service icon, left of the
    // buttons, one strip height tall for the first line.
    QRect TextBand(int width) const;
    QStringList Lines(int width) const;

    WindowHandle miniWindow_ = platform::ui::kNoWindow;
    CButton closeButton_;
    CButton maximizeButton_;
    std::string text_;
    int serviceIndex_;
};

class CMiniControlsWindow : public CWindow {
public:
    CMiniControlsWindow();
    ~CMiniControlsWindow() override;

    // The area below the strip of the mini window, all of it see-through but its children and
    // the grip; false when its window cannot be made.
    bool Create(WindowHandle miniWindow);
    // An indicator for the channel, after the others; false when its window cannot be made.
    bool AddIndicator(int channelIndex, int kind);
    // Fits the area to the mini window below the strip, then places the indicators.
    void Layout();
    void ArrangeIndicators();
    // The kind of every indicator of the channel.
    void SetChannelKind(int channelIndex, int kind);
    void RedrawIndicators();
    void SetGripVisible(bool visible);
    bool IsGripVisible() const { return gripVisible_; }
    const std::vector<std::unique_ptr<CMiniIndicator>>& Indicators() const { return indicators_; }

    void OnPaint(WindowHandle window) override;
    void OnCommand(WindowHandle window, int id, WindowHandle control, int notifyCode) override;
    void OnSize(WindowHandle window, int sizeType, int width, int height) override;

protected:
    bool OnWindowMessage(WindowHandle window, uint32_t message, WParam wParam, LParam lParam,
                         LResult& result) override;

private:
    WindowHandle miniWindow_ = platform::ui::kNoWindow;
    bool gripVisible_ = false;
    std::vector<std::unique_ptr<CMiniIndicator>> indicators_;
};

}  // namespace ui
