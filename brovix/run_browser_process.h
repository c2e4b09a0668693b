#pragma once
// The browser process's run: starts its end of the link, then the page renderer's framework,
// makes the browser source and its worker, then waits until the link's open flag is cleared
// ("close", or a failure of the worker) and ends the process with kExitClosed. A link that
// cannot start ends it with kExitClosed, a Chromium that cannot start with kExitNoRenderer.
// When Chromium ends while the page shows, it is started again (RestartBackOff) and the page
// made anew; each restart is said on stderr.
#include "brovix/command_handler.h"
#include "brovix/page_sound.h"
#include "platform/web/framework.h"
#include "video/sources/avlink/server.h"

namespace brovix {

// The framework settings brovix runs Chromium with: the program the settings table names, our
// switches added to those it names, and the page object in every document.
platform::web::FrameworkSettings PageRendererSettings();

// The page's sound goes from `sound` (started before, or silent) to the browser source.
// Returns only when another run is still going (never in a brovix process, which has one).
int RunBrowserProcess(avlink::i_server& server, CommandHandler& handler, platform::web::Framework& framework,
                      PageSound& sound);

}  // namespace brovix
