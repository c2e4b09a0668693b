#pragma once
// The monitor source (kind 5): shows one whole monitor as a layer. Each start captures the
// stored monitor (or the primary one) on a thread of its own (CDuplicationManager), which keeps
// a picture shared with the layer up to date. It captures only while its scene is active and
// its layer not paused: pausing or deactivating stops the thread, and the layer keeps the last
// image. All operations are the UI thread's (or scene activation's under the canvas lock).
#include <cstdint>
#include <memory>

#include "video/compositor/capture_source.h"

namespace vcapture {

class CDuplicationManager;

class IFullScreenSource : public ICaptureSource {
public:
    using ICaptureSource::ICaptureSource;
    // While a capture runs: whether it draws the pointer, from its next frame on. Every start
    // begins without the pointer; before a start this does nothing.
    virtual void setShowPointer(bool show) = 0;
    // The monitor to capture from the next start: a RandR monitor's name atom; 0, or a monitor
    // that is gone by then, captures the primary one.
    virtual void setMonitor(uint64_t monitor) = 0;
    virtual uint64_t getMonitor() const = 0;
};

class CFullScreenSource : public IFullScreenSource {
public:
    explicit CFullScreenSource(CMMFLayer& layer);
    ~CFullScreenSource() override;

    void setShowPointer(bool show) override;
    void setMonitor(uint64_t monitor) override { monitor_ = monitor; }
    uint64_t getMonitor() const override { return monitor_; }

    void start() override;
    void stop() override;
    void setPaused(bool paused) override;
    void setActive(bool active) override;
    CMMFLayer* getLayer() override { return layer_; }

private:
    CMMFLayer* layer_;
    std::shared_ptr<CDuplicationManager> capture_;
    uint64_t monitor_ = 0;
};

class CVideoContext;
// The factory's creator of kind 5: the layer starts at the primary monitor's size.
ICaptureSource* CreateFullScreenSource(CVideoContext& context, CMMFLayer& layer);

}  // namespace vcapture
