#pragma once
// The offer of a downloaded update: the user may install it now, which opens the installer's
// folder in the file manager (the file itself is never run from here) and quits, or later by
// hand. UI thread only.
//
//   case WM_UPDATE_DOWNLOADED: OnUpdateDownloaded(window_, reinterpret_cast<const UpdateInfo*>(wParam));
#include "base/update_info.h"
#include "platform/ui/window.h"

namespace ui {

// Null: nothing. On Yes: the folder opens, the main window hides and the core is told to quit.
void OnUpdateDownloaded(platform::ui::WindowHandle mainWindow, const UpdateInfo* update);

}  // namespace ui
