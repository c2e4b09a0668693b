#pragma once
// The browser source's worker: applies every "Update" by re-creating the browser with the
// values the endpoint (started already) holds, looking every 10 ms. When that fails, it says
// why on stderr and clears the link's open flag, which ends the process.
#include "brovix/browser_source.h"
#include "video/sources/avlink/server.h"

namespace brovix {

// Starts the worker on the source's own thread object. False when it cannot be started.
bool StartBrowserWorker(BrowserSource& source, avlink::i_server& server);

}  // namespace brovix
