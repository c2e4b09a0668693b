#pragma once
// The "Edit" class: a single-line edit on QLineEdit, a multi-line one (ES_MULTILINE) on
// QPlainTextEdit (not for use outside platform/ui).
#include <QLineEdit>
#include <QPointer>
#include <memory>

#include "platform/ui/class_control.h"
#include "platform/ui/host_widget.h"

namespace platform::ui::detail {

// The single-line field. A standalone edit fills its window and offers its keys and focus
// changes to it; the field of a combo box leaves that to the combo box, which forwards them.
class EditLine final : public QLineEdit, public HostedPart {
public:
    EditLine(HostWidget* host, QWidget* parent, bool offersInput);
    HostWidget* OwnHost() const override { return host_; }
    // Answers for another window than its Qt parent (a combo box's edit field).
    void SetHost(HostWidget* host) { host_ = host; }
    void SetCue(const QString& cue, bool whileFocused);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void ShowCue();
    void FollowGeometry();

    QPointer<HostWidget> host_;
    const bool offersInput_;
    QString cue_;
    bool cueWhileFocused_ = true;
};

std::unique_ptr<ClassControl> MakeEditControl(HostWidget& host, uint32_t style);
// The control of a combo box's edit field, whose line lives in the combo box.
std::unique_ptr<ClassControl> MakeFieldControl(EditLine* line);

}  // namespace platform::ui::detail
