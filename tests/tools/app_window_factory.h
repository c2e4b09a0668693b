#pragma once
// The application's main window as the view makes it, built at a chosen scale: the program's
// start reads the screen's scale first, so the factory sets the test's just before building.
#include <memory>

#include "view/mainwindow/app_wnd.h"
#include "view/view.h"

namespace kvtest {

inline ui::MainWindowFactory AppWindowAtScale(int scale) {
    return {[scale] {
                ui::g_dpiScale = scale;
                return std::make_unique<ui::CAppWnd>();
            },
            [](ui::CWindow& window) { return static_cast<ui::CAppWnd&>(window).Create(); }};
}

}  // namespace kvtest
