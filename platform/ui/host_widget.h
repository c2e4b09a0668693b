#pragma once
// The Qt widget behind every window of the layer: it turns Qt's events into messages for its
// target and keeps the state that the classic model attaches to a window (id, enable flag,
// timers, the painter of the paint in progress, the preview sink).
#include <QEvent>
#include <QWidget>
#include <atomic>
#include <map>
#include <memory>
#include <optional>

#include "platform/ui/window.h"

class QMouseEvent;

namespace platform::ui::detail {

class ClassControl;
class WidgetPreviewSink;

class HostWidget final : public QWidget {
public:
    HostWidget(WindowHandle handle, QWidget* parent, Qt::WindowFlags flags, const WindowParams& params);
    ~HostWidget() override;

    WindowHandle Handle() const { return handle_; }
    uint32_t Id() const { return id_; }
    void SetTarget(IMessageTarget* target) { target_ = target; }

    // Calls the target; false when it asked for the default processing (or there is none).
    bool Deliver(uint32_t message, WParam wParam, LParam lParam, LResult& result);
    // Deliver, then the default processing of messages that have one.
    LResult DeliverWithDefault(uint32_t message, WParam wParam, LParam lParam);
    // WM_KEYDOWN (or WM_KEYUP), then WM_CHAR for each character the key types; true when the
    // target swallowed any of them.
    bool DeliverKey(QKeyEvent* event, bool down);
    // WM_PAINT with the painter the target draws with; true when the target painted without
    // asking for the default processing.
    bool DeliverPaint(QPainter& painter);
    // The control of a window of a system class; null for the others.
    ClassControl* Control() const { return control_.get(); }
    // A control whose Qt widgets live elsewhere (in the parent's control): this window only
    // answers for them and is never shown itself.
    void AdoptControl(std::unique_ptr<ClassControl> control);
    // Bounds as asked for; a control may keep a height of its own (combo boxes).
    void ApplyGeometry(const Rect& bounds);
    std::string Text() const;
    void SetText(const std::string& text);
    // A mouse event at a point of this window's client area.
    void DeliverMouse(QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons,
                      Qt::KeyboardModifiers modifiers, QPoint local);

    bool IsSelfEnabled() const { return enabled_; }
    void SetSelfEnabled(bool enabled) { enabled_ = enabled; }
    bool SetTimer(uintptr_t id, uint32_t intervalMs);
    bool KillTimer(uintptr_t id);
    QPainter* Painter() const { return painter_; }
    void SetColorKey(uint32_t colorRef);
    void SetAlpha(uint8_t alpha);
    std::shared_ptr<WidgetPreviewSink> PreviewSink();  // registry lock held by the caller
    // Publishes the client size to other threads (preview sinks); after every geometry change.
    void NoteSize();
    // Publishes whether the window can be seen; on every show and hide event.
    void NoteShowing(bool showing);
    bool Destroying() const { return destroying_; }
    void SetDestroying() { destroying_ = true; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    friend void UnregisterHost(HostWidget* host);
    // What the system class does with mouse input its target left alone.
    void DefaultMouse(uint32_t message, QPoint local);
    void DeliverSetCursor();
    // Paints through an image: colour-key pixels cleared, then drawn with the constant alpha.
    void PaintLayered(QPainter& screen);

    const WindowHandle handle_;
    const uint32_t id_;
    const bool doubleClicks_;
    const WindowClass windowClass_;
    std::optional<uint32_t> colorKey_;  // 0x00BBGGRR
    uint8_t alpha_ = 255;
    bool buttonPressed_ = false;  // "Button": pressed by the default processing
    IMessageTarget* target_;
    bool enabled_ = true;
    bool destroying_ = false;
    std::map<uintptr_t, int> timers_;  // our id -> Qt's timer id
    QPainter* painter_ = nullptr;
    std::shared_ptr<WidgetPreviewSink> sink_;
    std::unique_ptr<ClassControl> control_;
    bool adopted_ = false;  // control_ lives in another window's widgets
    std::atomic<int> width_{0};
    std::atomic<int> height_{0};
    std::atomic<bool> showing_{false};
};

}  // namespace platform::ui::detail
