#pragma once
// An output attached to a scene's video context: the window renderer (kind 1) presents the
// composed canvas into a window, the memory renderer (kind 2) receives it on the CPU.
#include <cstdint>

#include "base/collection.h"
#include "base/params.h"

namespace vcapture {

enum RendererKind : int32_t {
    kRendererNone = 0,  // a window renderer before a window is bound
    kRendererWindow = 1,
    kRendererMemory = 2,
};

class IVideoRenderer : public capture::ICollectable<IVideoRenderer> {
public:
    explicit IVideoRenderer(int32_t kind) : kind_(kind) {}

    // The same object or the same kind.
    bool isEqual(const IVideoRenderer& other) const override;
    // The kind and a deep copy of the params.
    void assign(const IVideoRenderer& other) override;
    virtual int32_t getKind() const { return kind_; }
    virtual capture::IParams& copyParamsTo(capture::IParams& params) const;
    virtual void setParams(const capture::IParams& params);
    virtual void setParam(const capture::IParam& param);

protected:
    void setKind(int32_t kind) { kind_ = kind; }

private:
    int32_t kind_;
    capture::IParams params_;
};

using IVideoRenderers = capture::ICollection<IVideoRenderer>;

}  // namespace vcapture
