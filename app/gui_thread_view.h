#pragma once
// The application's user-interface front until the main window joins: it runs the GUI thread
// (which then shows the program's message boxes); no window calls the handlers yet.
#include "app/app_view.h"

namespace kestrava {

class CGuiThreadView final : public IAppView {
public:
    bool StartUiThread() override;
    void StopUiThread() override;
    void SetActionHandler(ViewHandler, void*) override {}
    void SetCommandHandler(ViewHandler, void*) override {}
};

}  // namespace kestrava
