#pragma once
// Writes a scene's thumbnail on a short-lived thread of its own: the scene's canvas writes its
// next composed frame to "<folder>/~<scene id>.png", which is read back, scaled to the asked
// height at the canvas's aspect, written as "<folder>/<scene id>.png" and removed; the window
// that asked then gets WM_THUMBNAIL_READY with an owned copy of the path (posted, never sent).
//
// The thread reaches the scene only through its shared context: a scene deleted meanwhile is
// "not found" or simply ends the run, and is never touched after its deletion. Runs for one
// scene follow each other in the order they were asked for, so two never share the temporary
// file and the last request's picture is the one that stays.
//
// Start on the UI thread. The destructor asks the running threads to stop and waits a bounded
// time.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "app/services/short_threads.h"
#include "platform/ui/window_handle.h"

namespace kestrava {

class SharedCaptureContext;

struct ThumbnailJob {
    std::string sceneId;
    std::string path;  // the final file: "<folder>/<scene id>.png"
    int32_t width = 0;
    int32_t height = 0;
    platform::ui::WindowHandle window = platform::ui::kNoWindow;  // told when written; none: no one
    std::shared_ptr<SharedCaptureContext> context;
};

class ThumbnailWriter {
public:
    static constexpr uint32_t kStepMs = 100;
    static constexpr int kTries = 10;
    // Sides beyond this make no thumbnail (the request is logged as one without a size).
    static constexpr int32_t kMaxSide = 16384;

    // False when no thread could be started.
    bool Write(ThumbnailJob job);
    // Waits up to timeoutMs for every run started so far; true when all ended.
    bool WaitIdle(uint32_t timeoutMs) { return threads_.WaitIdle(timeoutMs); }

    // The order in which the runs of one scene take their turns.
    class SceneTurns;

private:
    std::shared_ptr<SceneTurns> TurnsOf(const std::string& sceneId);

    std::map<std::string, std::shared_ptr<SceneTurns>> turns_;  // UI thread
    ShortThreads threads_;  // last: its threads use the turns
};

}  // namespace kestrava
