#pragma once
// Sets the user interface's DPI percentage for one test and restores it afterwards. Windows are
// laid out at the scale in use when they are made, so make them after this.
//
//   kvtest::DpiOverride dpi(150);
//   ui::CView view;  // windows, fonts and sizes at 150 %
#include "view/theme.h"

namespace kvtest {

class DpiOverride {
public:
    explicit DpiOverride(int percent) : saved_(ui::g_dpiScale) { ui::g_dpiScale = percent; }
    ~DpiOverride() { ui::g_dpiScale = saved_; }
    DpiOverride(const DpiOverride&) = delete;
    DpiOverride& operator=(const DpiOverride&) = delete;

private:
    int saved_;
};

// The scales every sized control is checked at.
inline constexpr int kTestedDpiScales[] = {100, 150};

}  // namespace kvtest
