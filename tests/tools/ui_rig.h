#pragma once
// The stage of a UI test: the DPI percentage, a view with its theme (g_view) and a FakeCore
// behind it, the GUI thread, and a top-level parent window that records the WM_COMMANDs its
// controls send. Build one per test (it is cheap); controls are created with OnGui.
//
//   kvtest::UiRig rig(150);
//   ui::CButton button(40000);
//   kvtest::OnGui([&] { button.Create(rig.Parent(), {10, 10, 48, 32}); });
//   kvtest::OnGui([&] { kvtest::MouseClick(button.Handle(), {5, 5}); });
//   EXPECT_EQ(rig.Commands().size(), 1u);
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "tests/platform/ui/ui_test_support.h"  // OnGui
#include "tests/tools/dpi_override.h"
#include "tests/tools/fake_core.h"
#include "tests/tools/fake_options.h"
#include "tests/tools/fake_scene.h"
#include "tests/tools/fake_tip_settings.h"
#include "view/view.h"
#include "view/window.h"

namespace kvtest {

struct CommandSeen {
    int id;
    int notifyCode;
    platform::ui::WindowHandle control;
};

class UiRig {
public:
    // The parent is 400 x 300 at (parentX, parentY) on the screen, shown, in theme colour 11.
    explicit UiRig(int dpiPercent = 100, int parentX = 0, int parentY = 0);
    ~UiRig();

    ui::CView& View() { return *view_; }
    FakeCore& Core() { return *core_; }
    platform::ui::WindowHandle Parent() const;
    std::vector<CommandSeen> Commands() const;
    void ClearCommands();

private:
    class ParentWindow;

    DpiOverride dpi_;
    std::unique_ptr<ui::CView> view_;
    std::unique_ptr<FakeCore> core_;
    std::unique_ptr<ParentWindow> parent_;
};

// Destroys a window object's window on the GUI thread when it goes. Declared right after a window
// object that ends on the test thread (a local, a fixture member), it goes first: the GUI thread
// may otherwise paint the window or hand it input while the object's derived parts are already
// destroyed. (A window object deleted through a pointer needs none: it ends on the GUI thread.)
class CloseOnGui {
public:
    explicit CloseOnGui(const ui::CWindow& window) : window_(window) {}
    ~CloseOnGui() {
        const platform::ui::WindowHandle handle = window_.Handle();
        if (handle != platform::ui::kNoWindow) OnGui([handle] { platform::ui::DestroyWindow(handle); });
    }
    CloseOnGui(const CloseOnGui&) = delete;
    CloseOnGui& operator=(const CloseOnGui&) = delete;

private:
    const ui::CWindow& window_;
};

}  // namespace kvtest
