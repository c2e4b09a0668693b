#pragma once
// The "ComboBox" class on QComboBox: editable (CBS_DROPDOWN) with an edit field that is a
// window of its own, or list-only (CBS_DROPDOWNLIST); entries with text values of their own
// (not for use outside platform/ui).
#include <memory>

#include "platform/ui/class_control.h"

namespace platform::ui::detail {

std::unique_ptr<ClassControl> MakeComboControl(HostWidget& host, const WindowParams& params);

}  // namespace platform::ui::detail
