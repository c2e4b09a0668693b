#include "app/view_front.h"

#include "view/view.h"

namespace kestrava {

bool CViewFront::StartUiThread() { return view_.StartUiThread(); }

void CViewFront::StopUiThread() { view_.StopUiThread(); }

bool CViewFront::QuitFromSignal() { return view_.QuitFromSignal(); }

void CViewFront::SetActionHandler(ViewHandler handler, void* context) { view_.SetActionHandler(handler, context); }

void CViewFront::SetCommandHandler(ViewHandler handler, void* context) { view_.SetCommandHandler(handler, context); }

// The main window's scene bar, title and preview refresh joins here when the main window
// exists; until then there is nothing to refresh.
void CViewFront::NotifyProjectChanged() {}

}  // namespace kestrava
