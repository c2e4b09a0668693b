#pragma once
// A scene's video side: its sources, its renderers and its canvas, and whether the scene is
// shown. Every context is in one process-wide list that the canvas thread walks on every pass;
// the canvas thread also destroys the contexts marked for deletion. The context is the factory
// of its sources (each born with its layer) and renderers.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/auto_lock.h"
#include "base/informer.h"
#include "video/compositor/canvas.h"
#include "video/compositor/capture_device_record.h"
#include "video/compositor/video_renderer.h"
#include "video/compositor/video_sources.h"

namespace vcapture {

class IWebcams;

enum ContextState : int32_t {
    kContextInactive = 0,
    kContextActive = 1,
    kContextStarting = 2,
    kContextStopping = 3,
};

class ICaptureContext : public capture::IInformer {
public:
    // Marks the context; the canvas thread destroys it at the start of its next pass.
    virtual void deleteContext() = 0;
    // The process-wide webcam list, rebuilt from this context's device cache; the devices are
    // enumerated only while the cache is empty. UI thread. Null while no webcam code is in the
    // program.
    virtual IWebcams* refreshWebcams() = 0;
    // Kinds 1..10; null for other kinds and for kinds whose source code is not in the program.
    virtual ICaptureSource* createSource(int32_t kind) = 0;
    // 1: a window renderer (unbound), 2: a memory renderer; other kinds: null.
    virtual IVideoRenderer* createRenderer(int32_t kind) = 0;
    virtual CVideoSources* getSources() = 0;
    virtual IVideoRenderers* getRenderers() = 0;
    virtual CMMFCanvas* getCanvas() = 0;
    // The canvas writes its next read-back frame to that file (only when the context has a
    // memory renderer). Always true.
    virtual bool takeSnapshot(const char* path) = 0;
    virtual void setActive(bool on, bool withTransition) = 0;
    virtual bool isActive() const = 0;
    virtual bool isStarting() const = 0;
    virtual bool isStopping() const = 0;
    // The largest frame rate of a running, unpaused webcam or media file; never below 30.
    virtual double getMaxSourceFrameRate() = 0;
    // False while a webcam runs unpaused with state bit 1 clear.
    virtual bool noActiveWebcam() = 0;
};

class CVideoContext : public ICaptureContext {
public:
    CVideoContext();
    // Runs on the canvas thread, under ContextListLock.
    ~CVideoContext() override;

    void deleteContext() override;
    IWebcams* refreshWebcams() override;
    ICaptureSource* createSource(int32_t kind) override;
    IVideoRenderer* createRenderer(int32_t kind) override;
    CVideoSources* getSources() override { return deleted_ ? nullptr : sources_.get(); }
    IVideoRenderers* getRenderers() override { return deleted_ ? nullptr : renderers_.get(); }
    CMMFCanvas* getCanvas() override { return deleted_ ? nullptr : canvas_.get(); }
    bool takeSnapshot(const char* path) override;
    void setActive(bool on, bool withTransition) override;
    bool isActive() const override { return is(kContextActive); }
    bool isStarting() const override { return is(kContextStarting); }
    bool isStopping() const override { return is(kContextStopping); }
    double getMaxSourceFrameRate() override;
    bool noActiveWebcam() override;

    int32_t getState() const { return state_.load(); }
    bool isMarked() const { return marked_.load(); }

private:
    bool is(int32_t state) const { return !deleted_ && state_.load() == state; }

    CaptureDeviceMap deviceMap_;  // UI thread only
    std::unique_ptr<CVideoSources> sources_;
    std::unique_ptr<IVideoRenderers> renderers_;
    std::unique_ptr<CMMFCanvas> canvas_;
    std::atomic<int32_t> state_{kContextActive};
    std::atomic<bool> deleted_{false};
    std::atomic<bool> marked_{false};
};

// Guards the context list; lives until the process ends.
CriticalSection& ContextListLock();

// The first active context of the list that is not marked; null when none.
CVideoContext* GetActiveContext();
// Applies an activation change to the context's sources under the canvas's own lock: every
// source gets setActive; activation starts the sources that do not run, deactivation stops the
// running webcams (other sources keep running; their delivery rule holds their frames back).
void ActivateContextSources(CMMFCanvas* canvas, bool on, CVideoContext* context);
// What one pass of the canvas thread works on, taken in one walk of the context list.
struct PassContexts {
    std::vector<CVideoContext*> active;  // in list order
    CVideoContext* starting = nullptr;   // the first context that is starting
    CVideoContext* stopping = nullptr;   // the first context that is stopping
};
// Canvas thread, under CanvasLock: destroys the marked contexts, drops their entries and fills
// the pass's contexts (the vector is reused from pass to pass).
void WalkContextList(PassContexts& pass);
// The number of entries in the context list (entries of destroyed contexts included until the
// canvas thread drops them).
int32_t ContextListSize();
// The process-wide count of live contexts.
int32_t ContextCount();

// The tip-notification overlay that every scene shows, made with the first context and
// destroyed with the last: its source (null while no notifier kind is in the program) and
// its layer (in no canvas's list).
ICaptureSource* GetNotifierSource();
CMMFLayer* GetNotifierLayer();
// Set by the notifier while it shows a notification: the pass then draws its layer over every
// scene.
void SetNotifierPlaying(bool playing);
bool NotifierPlaying();

}  // namespace vcapture
