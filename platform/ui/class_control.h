#pragma once
// The Qt control behind a window of a system class ("Edit", "ComboBox"), and how its Qt parts
// hand their input, focus and painting to the window's target before doing their own work
// (not for use outside platform/ui).
#include <QFont>
#include <QPalette>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/control_messages.h"

class QEvent;
class QWidget;

namespace platform::ui::detail {

class HostWidget;

class ClassControl {
public:
    virtual ~ClassControl() = default;
    // The Qt widget that fills the host window.
    virtual QWidget* Body() const = 0;
    // The class's own processing of a message the target left alone; false when it has none.
    virtual bool DefaultMessage(uint32_t message, WParam wParam, LParam lParam, LResult& result) = 0;
    virtual std::string Text() const = 0;
    virtual void SetText(const std::string& text) = 0;
    // The host's height for the one asked for (a combo box keeps its selection field's and
    // takes the rest as the opened list's height).
    virtual int VisibleHeight(int requested) { return requested; }
    virtual std::optional<ComboBoxInfo> ComboInfo() const { return std::nullopt; }
};

// Null for the classes without a control of their own.
std::unique_ptr<ClassControl> MakeClassControl(HostWidget& host, const WindowParams& params);

// A Qt part of a control that answers for a window: HostOf finds that window for it even when
// the part lives inside another window's widgets (the edit field of a combo box).
class HostedPart {
public:
    virtual ~HostedPart() = default;
    virtual HostWidget* OwnHost() const = 0;
};

// Keys and focus changes of a control's part, offered to the window's target first. True when
// the event is done with (the target swallowed the key); the part handles it otherwise.
bool OfferToTarget(HostWidget* host, QEvent* event);
// The window's target paints first; true when it did, so the control does not paint.
bool OfferPaint(HostWidget* host, QWidget* part);
// The colours the parent of `asking` answers to WM_CTLCOLOREDIT, applied to the part's
// palette (only when they changed; no answer restores the system's).
void ApplyParentColors(HostWidget* asking, QWidget* part);

}  // namespace platform::ui::detail
