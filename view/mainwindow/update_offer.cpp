/*
 * Asks whether to install a downloaded update and, on Yes, opens its folder, hides the main window
 * and asks the core to quit.
 */
#include "view/mainwindow/update_offer.h"

#include "base/protocol/codes.h"
#include "platform/ui/message_box.h"
#include "platform/ui/shell.h"
#include "view/view.h"

namespace ui {

namespace pui = platform::ui;

void OnUpdateDownloaded(pui::WindowHandle mainWindow, const UpdateInfo* update) {
    if (!update) return;
    const std::string text = "A new version of Kestrava v" + update->version +
                             " is downloaded and ready to be installed.\n\nClick Yes to install it now or click No "
                             "and install it manually later from\n" +
                             update->installerPath.string() + "\n\nDo you want to install the update now?\n";
    // Any answer but Yes ends here, with the application left running.
    if (pui::MessageBox(mainWindow, text, "Kestrava update available", pui::MB_YESNO) != pui::IDYES) return;
    // The downloaded file is not run from here: its folder opens and the user starts it.
    pui::OpenFolder(update->installerPath.parent_path());
    // Without a view the folder has still been opened, but there is nothing to hide or quit.
    if (!g_view) return;
    if (CWindow* main = g_view->GetMainWindow()) main->Show(false);
    g_view->DoAction(kestrava::ACTION_QUIT, nullptr);
}

}  // namespace ui
