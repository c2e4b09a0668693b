#pragma once
// A plain source for the factory, and helpers to build and read pictures.
#include <array>
#include <cstdint>
#include <vector>

#include "platform/gfx/image.h"
#include "video/compositor/capture_source.h"
#include "video/compositor/layer.h"
#include "video/compositor/source_registry.h"

namespace kvtest {

class TestSource : public vcapture::ICaptureSource {
public:
    TestSource(int32_t kind, vcapture::CMMFLayer& layer) : ICaptureSource(nullptr, kind), layer_(&layer) {}
    // Like every source: it takes its layer off the canvas when it goes.
    ~TestSource() override { layer_->removeFromCanvas(); }
    vcapture::CMMFLayer* getLayer() override { return layer_; }
    double getFrameRate() const override { return rate; }

    double rate = 0.0;

private:
    vcapture::CMMFLayer* layer_;
};

template <int32_t Kind>
vcapture::ICaptureSource* CreateTestSource(vcapture::CVideoContext&, vcapture::CMMFLayer& layer) {
    return new TestSource(Kind, layer);
}

// Installs test creators for the given kinds for the scope, restoring what was there.
class ScopedCreators {
public:
    ScopedCreators() {
        set<1>();
        set<2>();
        set<3>();
        set<9>();
    }
    ~ScopedCreators() {
        for (int32_t kind = 1; kind <= 10; ++kind) vcapture::RegisterSourceCreator(kind, old_[size_t(kind)]);
    }

private:
    template <int32_t Kind>
    void set() {
        old_[Kind] = vcapture::RegisterSourceCreator(Kind, &CreateTestSource<Kind>);
    }
    std::array<vcapture::SourceCreator, 11> old_ = [] {
        std::array<vcapture::SourceCreator, 11> all{};
        for (int32_t kind = 1; kind <= 10; ++kind) all[size_t(kind)] = vcapture::FindSourceCreator(kind);
        return all;
    }();
};

// A tightly packed picture of one colour: BGRA (4 bytes) or BGR (3 bytes) per pixel.
inline std::vector<uint8_t> Solid(int width, int height, std::array<uint8_t, 4> bgra, int bytesPerPixel = 4) {
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * size_t(bytesPerPixel));
    for (size_t i = 0; i < pixels.size(); i += size_t(bytesPerPixel))
        for (int c = 0; c < bytesPerPixel; ++c) pixels[i + size_t(c)] = bgra[size_t(c)];
    return pixels;
}

inline std::array<uint8_t, 4> PixelAt(const platform::gfx::Surface& surface, int x, int y) {
    const uint8_t* p = surface.Row(y) + 4 * x;
    return {p[0], p[1], p[2], p[3]};
}

}  // namespace kvtest
