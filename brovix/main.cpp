// brovix <connection id>: kestrava's page renderer for one web-page source (see
// run_browser_process.h). It ends on "close" or a link that cannot start (0), or when kestrava
// has ended (255); each way ends its Chromium first and then takes its sound sink off the
// sound server.
#include <cstdio>
#include <cstdlib>

#include <unistd.h>

#include "brovix/command_handler.h"
#include "brovix/connection_id.h"
#include "brovix/page_sound.h"
#include "brovix/process_end.h"
#include "brovix/run_browser_process.h"
#include "brovix/watchdog.h"
#include "platform/web/framework.h"
#include "video/sources/avlink/server.h"

int main(int argc, char** argv) {
    const int32_t connectionId = brovix::ConnectionIdFromArguments(argc, argv);
    const std::string sinkName = brovix::PageSinkName(getpid(), connectionId);
    brovix::DirectPageSoundTo(sinkName);
    platform::web::Framework framework;
    brovix::PageSound sound;
    brovix::SetFinalStep([&framework, &sound] {
        framework.Shutdown();
        sound.End();
    });
    if (!brovix::StartWatchdog()) {
        std::fprintf(stderr, "brovix: cannot start the watchdog\n");
        std::abort();
    }
    // Before Chromium starts, so that it finds its sink.
    sound.Start(sinkName);
    brovix::CommandHandler handler;
    avlink::i_server server(connectionId, &handler);
    return brovix::RunBrowserProcess(server, handler, framework, sound);
}
