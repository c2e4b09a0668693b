/*
 * Builds a Qt window for a camera's controls, one editor per control, and writes each change to
 * the device as it happens. Open may be called from another thread: it starts the GUI thread if
 * needed and posts ShowHere there. The editors' handlers share ownership of the opened controls,
 * which stay open while the window lives. The closed callback reports the end, also when no window
 * was shown. A replaceable global pointer decides which dialog callers get.
 */
#include "platform/ui/camera_settings_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>
#include <atomic>
#include <memory>

#include "platform/camera/camera_controls.h"
#include "platform/camera/camera_io.h"
#include "platform/ui/gui_thread.h"

namespace platform::ui {

namespace {

using camera::CameraControl;

// One row per control; every change goes to the driver at once, as the user moves it.
QWidget* EditorFor(const CameraControl& control, const std::shared_ptr<camera::CameraControls>& controls,
                   QWidget* parent) {
    // Copied for the handlers, which outlive control: the list it refers to dies when ShowHere
    // returns.
    const uint32_t id = control.id;
    switch (control.kind) {
    case CameraControl::Kind::kBoolean: {
        auto* box = new QCheckBox(parent);
        // Set before connecting, as in the other editors, so filling in the current value writes
        // nothing to the device.
        box->setChecked(control.value != 0);
        QObject::connect(box, &QCheckBox::toggled, box, [controls, id](bool on) { controls->Set(id, on ? 1 : 0); });
        return box;
    }
    case CameraControl::Kind::kMenu: {
        auto* combo = new QComboBox(parent);
        for (const auto& [value, text] : control.menu) {
            // The control's value goes along as item data, since it need not equal the index: with
            // values 1 and 3, index 1 sends 3.
            combo->addItem(QString::fromStdString(text), value);
            if (value == control.value) combo->setCurrentIndex(combo->count() - 1);
        }
        QObject::connect(combo, &QComboBox::currentIndexChanged, combo, [controls, id, combo](int index) {
            // Index -1 means no selection.
            if (index >= 0) controls->Set(id, combo->itemData(index).toInt());
        });
        return combo;
    }
    case CameraControl::Kind::kButton: {
        auto* button = new QPushButton(QString::fromStdString(control.name), parent);
        QObject::connect(button, &QPushButton::clicked, button, [controls, id] { controls->Set(id, 1); });
        return button;
    }
    case CameraControl::Kind::kInteger: break;
    }
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* slider = new QSlider(Qt::Horizontal, row);
    auto* spin = new QSpinBox(row);
    slider->setRange(control.minimum, control.maximum);
    slider->setSingleStep(control.step);
    spin->setRange(control.minimum, control.maximum);
    spin->setSingleStep(control.step);
    slider->setValue(control.value);
    spin->setValue(control.value);
    // The two mirror each other without looping, because setValue with an unchanged value emits no
    // signal. Moving the slider to 40 sets the spin box, whose signal finds the slider already at
    // 40 and then writes 40 once.
    QObject::connect(slider, &QSlider::valueChanged, spin, &QSpinBox::setValue);
    QObject::connect(spin, &QSpinBox::valueChanged, slider, &QSlider::setValue);
    // Connected to the spin box alone; a slider move arrives here through it.
    QObject::connect(spin, &QSpinBox::valueChanged, spin, [controls, id](int value) { controls->Set(id, value); });
    layout->addWidget(slider, 1);
    layout->addWidget(spin);
    return row;
}

// Runs on the GUI thread. The window owns the device's control descriptor through its editors.
void ShowHere(const std::string& devicePath, const std::string& caption, const std::function<void()>& closed) {
    auto controls = std::make_shared<camera::CameraControls>(camera::CameraIo());
    const std::vector<CameraControl> list =
        controls->Open(devicePath) == 0 ? controls->List() : std::vector<CameraControl>{};
    // An unopenable device and one without controls end alike: no window, and closed runs at once.
    if (list.empty()) {
        closed();
        return;
    }
    auto* dialog = new QDialog(nullptr);
    dialog->setObjectName("cameraSettings");
    // Closing deletes the dialog, which is what fires destroyed below and so calls closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QString::fromStdString(caption));
    auto* outer = new QVBoxLayout(dialog);
    auto* form = new QFormLayout;
    for (const CameraControl& control : list) {
        QWidget* editor = EditorFor(control, controls, dialog);
        editor->setObjectName(QString::fromStdString(control.name));
        if (control.kind == CameraControl::Kind::kButton)
            form->addRow(editor);
        else
            form->addRow(QString::fromStdString(control.name), editor);
    }
    outer->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, dialog);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    outer->addWidget(buttons);
    QObject::connect(dialog, &QObject::destroyed, [closed] { closed(); });
    dialog->move(30, 30);
    dialog->show();
}

class QtCameraSettingsDialog final : public ICameraSettingsDialog {
public:
    bool Open(const std::string& devicePath, const std::string& caption, std::function<void()> closed) override {
        if (!StartGuiThread()) return false;
        // The result tells at most that the work was posted, not that a window appeared.
        return PostToGuiThread([devicePath, caption, closed] { ShowHere(devicePath, caption, closed); });
    }
};

QtCameraSettingsDialog g_qtDialog;
// Null selects the built-in dialog. The pointer is not owned, so a replacement must stay alive at
// least while it is set.
std::atomic<ICameraSettingsDialog*> g_dialog{nullptr};

}  // namespace

ICameraSettingsDialog& GetCameraSettingsDialog() {
    ICameraSettingsDialog* dialog = g_dialog.load(std::memory_order_acquire);
    return dialog ? *dialog : g_qtDialog;
}

void SetCameraSettingsDialog(ICameraSettingsDialog* dialog) { g_dialog.store(dialog, std::memory_order_release); }

}  // namespace platform::ui
