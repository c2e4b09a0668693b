#pragma once
// A webcam's own settings (the driver's controls) in a small window of their own, shown by the
// GUI thread whichever thread asks. Sources reach it through this Qt-free interface; tests
// install a double the way they do for message boxes.
#include <functional>
#include <string>

namespace platform::ui {

class ICameraSettingsDialog {
public:
    virtual ~ICameraSettingsDialog() = default;
    // Shows the controls of the device at devicePath titled caption, without waiting. closed runs
    // once, when the window goes or when there is nothing to show (the device cannot be opened
    // or lists no controls). False when nothing could be asked of the GUI thread (closed then
    // does not run).
    virtual bool Open(const std::string& devicePath, const std::string& caption, std::function<void()> closed) = 0;
};

// The Qt one unless another was installed.
ICameraSettingsDialog& GetCameraSettingsDialog();
// Installs a replacement; null restores the Qt one. The caller keeps it alive while installed.
void SetCameraSettingsDialog(ICameraSettingsDialog* dialog);

}  // namespace platform::ui
