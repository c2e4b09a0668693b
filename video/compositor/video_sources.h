#pragma once
// A scene's sources, in layer order, with the context they belong to.
#include "base/collection.h"
#include "video/compositor/capture_source.h"

namespace vcapture {

class CVideoContext;

class CVideoSources : public capture::ICollection<ICaptureSource> {
public:
    explicit CVideoSources(CVideoContext* context) : context_(context) {}
    // Stops every source, then deletes them.
    ~CVideoSources() override;

    CVideoContext* getContext() const { return context_; }
    // stop, resp. start, on every source in index order.
    void stopAll();
    void startAll();

private:
    CVideoContext* context_;
};

}  // namespace vcapture
