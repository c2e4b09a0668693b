#pragma once
// The browser process's run: starts the page renderer's framework, makes the browser source
// and its worker, then waits until the link's open flag is cleared ("close", or a link that
// could not start) and ends the process with kExitClosed.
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
