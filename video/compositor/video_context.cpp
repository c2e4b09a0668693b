/*
 * Carries a scene from construction to its destruction on the canvas thread, and moves it between
 * inactive, starting, active and stopping. A new context builds its sources, renderers and canvas
 * and then joins a process-wide list; deleteContext only marks it, and WalkContextList later
 * deletes it and erases its entry. The same walk sorts the remaining contexts for the pass. With a
 * transition, setActive records starting or stopping and leaves the canvas thread to finish the
 * change. The first context also makes the notifier and its layer, and the last one destroys them.
 */
#include "video/compositor/video_context.h"

#include <algorithm>
#include <vector>

#include "base/logfile.h"
#include "base/scene_activation_lock.h"
#include "video/compositor/layer.h"
#include "video/compositor/memory_renderer.h"
#include "video/compositor/source_registry.h"
#include "video/compositor/video_threads.h"
#include "video/compositor/window_renderer.h"

namespace vcapture {

namespace {

// Process-wide state of the contexts. The list is walked and changed only under
// ContextListLock; the count changes on the UI thread (construction) and on the canvas thread
// (destruction); the source counter only on the UI thread.
struct Contexts {
    // A destructor nulls its context's entry instead of removing it, so every walk has to test for
    // null.
    std::vector<CVideoContext*> list;
    std::atomic<int32_t> count{0};
    int32_t sourceCounter = 0;
    ICaptureSource* notifier = nullptr;
    CMMFLayer* notifierLayer = nullptr;
};

Contexts& State() {
    static Contexts* contexts = new Contexts;  // lives until the process ends
    return *contexts;
}

}  // namespace

CriticalSection& ContextListLock() {
    static CriticalSection* lock = new CriticalSection;  // never deleted
    return *lock;
}

CVideoContext::CVideoContext() {
    g_logfile.PrintA("Creating video capture sources");
    sources_ = std::make_unique<CVideoSources>(this);
    g_logfile.PrintA("Creating video capture renderers");
    renderers_ = std::make_unique<IVideoRenderers>();
    g_logfile.PrintA("Creating video capture canvas");
    canvas_ = std::make_unique<CMMFCanvas>(this);

    Contexts& state = State();
    // fetch_add returns the count before the addition, so 0 means that no other context is alive.
    // The notifier is therefore made anew whenever the count has gone back to 0.
    if (state.count.fetch_add(1) == 0) {
        g_logfile.PrintA("Creating chat notifier");
        g_logfile.PrintA("Creating chat notifier layer");
        // The notifier's layer outlives this context when other scenes remain, so it is bound to
        // no context; it is drawn over every active scene, never through a layer list.
        state.notifierLayer = new CMMFLayer(nullptr);
        state.notifierLayer->setKind(kLayerKindNotifier);
        if (SourceCreator create = FindSourceCreator(kKindNotifier)) {
            try {
                state.notifier = create(*this, *state.notifierLayer);
            } catch (const CKVExcept& e) {
                // The exception goes no further: the notifier stays null, its layer stays
                // allocated, and construction of the context continues.
                g_logfile.PrintA("Exception: %s", e.Message());
            }
        }
    }

    g_logfile.PrintA("Saving created context to static contexts list");
    // Listing comes last, so a walk by the canvas thread finds sources_, renderers_ and canvas_
    // already built.
    CAutoLock lock(ContextListLock());
    state.list.push_back(this);
}

CVideoContext::~CVideoContext() {
    g_logfile.PrintA("Deleting video context");
    state_.store(kContextInactive);
    // From here on the getters return null and isActive, isStarting and isStopping answer false,
    // which is why the teardown below uses the members directly.
    deleted_.store(true);
    g_logfile.PrintA("Stopping capture sources");
    sources_->stopAll();

    Contexts& state = State();
    g_logfile.PrintA("Looking for current context in static context list");
    {
        CAutoLock lock(ContextListLock());
        // WalkContextList is indexing the list while this destructor runs, so the entry is nulled
        // and no element moves. The walk already holds ContextListLock on this thread, so the lock
        // has to be re-entrant.
        std::replace(state.list.begin(), state.list.end(), this, static_cast<CVideoContext*>(nullptr));
    }
    // fetch_sub returns the count before the subtraction, so 1 means that this was the last
    // context.
    if (state.count.fetch_sub(1) == 1) {
        g_logfile.PrintA("Deleting notifier");
        delete state.notifier;
        delete state.notifierLayer;
        state.notifier = nullptr;
        state.notifierLayer = nullptr;
    }
    g_logfile.PrintA("Deleting capture sources");
    // The canvas goes last: sources show through layers that it owns, and window renderers were
    // given a raw pointer to it.
    sources_.reset();
    g_logfile.PrintA("Deleting renderers");
    renderers_->clear();
    renderers_.reset();
    g_logfile.PrintA("Deleting canvas");
    canvas_.reset();
}

ICaptureSource* CVideoContext::createSource(int32_t kind) {
    if (deleted_) return nullptr;
    const SourceCreator create = FindSourceCreator(kind);
    if (!create) return nullptr;
    auto layer = std::make_unique<CMMFLayer>(this);
    // Plug-in sources keep the plain layer kind.
    layer->setKind(kind == kKindExternal ? 0 : kind);
    // Until release() below, the unique_ptr owns the layer. A creator that throws or returns null
    // therefore leaves nothing behind in the canvas or in sources_.
    ICaptureSource* source = create(*this, *layer);
    if (!source) return nullptr;
    {
        CAutoLock lock(CanvasLock());
        canvas_->getLayers()->add(layer.release());
    }
    sources_->add(source);
    // The counter is shared by all contexts: if one scene's sources took 0 and 1, the next source
    // made in another scene gets 2.
    source->setIndex(State().sourceCounter++);
    return source;
}

IWebcams* CVideoContext::refreshWebcams() {
    const WebcamRefresher refresh = FindWebcamRefresher();
    return refresh ? refresh(deviceMap_) : nullptr;
}

IVideoRenderer* CVideoContext::createRenderer(int32_t kind) {
    if (deleted_) return nullptr;
    if (kind == kRendererWindow) return renderers_->add(new CMMFWindowRenderer(canvas_.get()));
    if (kind == kRendererMemory) return renderers_->add(new CMMFMemoryRenderer());
    return nullptr;
}

bool CVideoContext::takeSnapshot(const char* path) {
    if (path && !deleted_) canvas_->setSnapshotPath(path);
    return true;
}

void CVideoContext::setActive(bool on, bool withTransition) {
    CAutoLock lock(SceneActivationLock());
    CMMFCanvas* canvas = canvas_.get();
    // A transition needs a second scene. With one list entry the new state and the source changes
    // are applied at once.
    if (!withTransition || ContextListSize() == 1) {
        state_.store(on ? kContextActive : kContextInactive);
        ActivateContextSources(canvas, on, this);
        return;
    }
    const int32_t state = state_.load();
    if (on) {
        switch (state) {
        case kContextActive:
            ActivateContextSources(canvas, true, this);
            break;
        case kContextStarting:  // the canvas thread completes a transition
            state_.store(kContextActive);
            ActivateContextSources(canvas, true, this);
            break;
        // Covers inactive and stopping, so a scene on its way out turns back to starting.
        default:
            state_.store(kContextStarting);
            ActivateContextSources(canvas, true, this);
            // The canvas thread may have completed the transition while the sources were being
            // started. They are then activated once more; those already running are not started
            // again.
            if (state_.load() == kContextActive) ActivateContextSources(canvas, true, this);
            break;
        }
        return;
    }
    switch (state) {
    case kContextActive:  // the canvas thread finishes the change
        // Only the state changes here; no source is deactivated or stopped yet.
        state_.store(kContextStopping);
        break;
    case kContextStopping:  // the canvas thread completes a transition
        state_.store(kContextInactive);
        ActivateContextSources(canvas, false, this);
        // The deactivation above has already stopped the running webcams when their layers are
        // de-initialised. A source without a layer is skipped.
        for (ICaptureSource* source : capture::CollectionRange(*sources_))
            if (CMMFLayer* layer = source->getLayer()) CMMFLayer::deInit(layer);
        ActivateContextSources(canvas, false, this);
        break;
    case kContextInactive:
        ActivateContextSources(canvas, false, this);
        break;
    default:
        // Left while still starting (a second activation came first): it goes out like an active
        // scene, else it would end up active beside the scene chosen last.
        state_.store(kContextStopping);
        break;
    }
}

double CVideoContext::getMaxSourceFrameRate() {
    double rate = 30.0;
    CVideoSources* sources = getSources();
    // getSources returns null once destruction has begun; the answer is then the floor of 30.
    if (!sources) return rate;
    for (ICaptureSource* source : capture::CollectionRange(*sources)) {
        if (!source->isRunning() || source->isPaused()) continue;
        const int32_t kind = source->getType();
        // A running webcam at 60 and a file at 25 give 60, and a file at 25 alone gives 30. Other
        // kinds, such as a screen source, do not raise the rate.
        if (kind == kKindWebcam || kind == kKindMediaFile) rate = std::max(rate, source->getFrameRate());
    }
    return rate;
}

bool CVideoContext::noActiveWebcam() {
    CVideoSources* sources = getSources();
    if (!sources) return true;
    for (ICaptureSource* source : capture::CollectionRange(*sources)) {
        if (source->getType() == kKindWebcam && source->isRunning() && !source->isPaused() &&
            !(source->getFlags() & kStateBit1))
            return false;
    }
    return true;
}

void CVideoContext::deleteContext() {
    // Set before the count below, so this context does not count itself: if one other unmarked
    // scene remains, live is 1 and there is no wait. The list lock is released before the wait,
    // because the canvas thread needs it to destroy the context.
    marked_.store(true);
    int32_t live = 0;
    {
        CAutoLock lock(ContextListLock());
        for (CVideoContext* context : State().list)
            if (context && !context->isMarked()) ++live;
    }
    // The canvas thread destroys this context on its next pass; destroying the last canvas
    // stops it, and the next canvas made starts the threads again.
    if (live == 0) WaitForCanvasThread(2000);
}

CVideoContext* GetActiveContext() {
    CAutoLock lock(ContextListLock());
    for (CVideoContext* context : State().list) {
        if (!context || context->isMarked()) continue;
        if (context->isActive()) return context;
    }
    return nullptr;
}

void ActivateContextSources(CMMFCanvas* canvas, bool on, CVideoContext* context) {
    if (!canvas || !context) return;
    CAutoLock lock(canvas->ownLock());
    CVideoSources* sources = context->getSources();
    if (!sources) return;
    for (ICaptureSource* source : capture::CollectionRange(*sources)) {
        // Comes before start and stop, so a source that has to be started has already been told
        // that it is active.
        source->setActive(on);
        if (on && !source->isRunning())
            source->start();
        else if (!on && source->getType() == kKindWebcam && source->isRunning())
            source->stop();
    }
}

void WalkContextList(PassContexts& pass) {
    pass.active.clear();
    pass.starting = nullptr;
    pass.stopping = nullptr;
    CAutoLock lock(ContextListLock());
    std::vector<CVideoContext*>& list = State().list;
    for (size_t i = 0; i < list.size();) {
        CVideoContext* context = list[i];
        if (context && context->isMarked()) {
            delete context;  // nulls its own entry
            // The index stays put because the next entry moves into this slot: erasing entry 1 of
            // A, B, C leaves C at 1, and advancing would skip it.
            list.erase(list.begin() + ptrdiff_t(i));
            continue;
        }
        if (context) {
            // Starting and stopping contexts do not enter this vector; the pass gets them only
            // through their own pointers.
            if (context->isActive()) pass.active.push_back(context);
            if (!pass.starting && context->isStarting()) pass.starting = context;
            if (!pass.stopping && context->isStopping()) pass.stopping = context;
        }
        ++i;
    }
}

int32_t ContextListSize() {
    CAutoLock lock(ContextListLock());
    return int32_t(State().list.size());
}

// Can differ from ContextListSize for a moment, since a constructor raises the count before it
// lists the context.
int32_t ContextCount() { return State().count.load(); }

ICaptureSource* GetNotifierSource() { return State().notifier; }
CMMFLayer* GetNotifierLayer() { return State().notifierLayer; }

namespace {
// Atomic, so the notifier can change it without a lock while a pass reads it.
std::atomic<bool> g_notifierPlaying{false};
}

void SetNotifierPlaying(bool playing) { g_notifierPlaying.store(playing); }
bool NotifierPlaying() { return g_notifierPlaying.load(); }

}  // namespace vcapture
