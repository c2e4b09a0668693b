#pragma once
// Web-page and IP-camera sources that need no page renderer and no camera: the test says when
// they have a picture (one colour, handed out at whatever size is asked) and reads back the
// scroll steps a page was given. Made by the registered creators below or on their own (then
// without a layer).
#include <atomic>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "video/compositor/layer.h"
#include "video/compositor/source_registry.h"
#include "video/sources/ip_camera_source.h"
#include "video/sources/web_browser_source.h"

namespace kvtest {

// What both fakes share: the layer, the scripted picture and the address.
template <class Interface, int32_t Kind>
class FakeAddressSource : public Interface {
public:
    explicit FakeAddressSource(vcapture::CMMFLayer* layer = nullptr) : Interface(nullptr, Kind), layer_(layer) {}
    ~FakeAddressSource() override {
        if (layer_) layer_->removeFromCanvas();
    }

    vcapture::CMMFLayer* getLayer() override { return layer_; }
    void getUrl(char* buffer, size_t size) const override {
        if (!buffer || size == 0) return;
        const size_t n = std::min(size - 1, std::strlen(this->getPath()));
        std::memcpy(buffer, this->getPath(), n);
        buffer[n] = '\0';
    }
    bool getThumbnail(int32_t width, int32_t height, uint8_t* buffer) override {
        ++thumbnailCalls;
        if (!hasPicture || width < 1 || height < 1) return false;
        for (size_t i = 0; i < size_t(width) * size_t(height); ++i) {
            buffer[3 * i] = blue;
            buffer[3 * i + 1] = green;
            buffer[3 * i + 2] = red;
        }
        return true;
    }
    void setMixer(acapture::IAudioMixer* mixer) override { mixer_ = mixer; }
    acapture::IAudioMixer* getMixer() const override { return mixer_; }
    // The native size the commands read.
    void setNativeSize(int32_t width, int32_t height) { this->size_ = {width, height}; }

    std::atomic<bool> hasPicture{false};
    uint8_t blue = 30, green = 90, red = 200;
    std::atomic<int> thumbnailCalls{0};

private:
    vcapture::CMMFLayer* layer_;
    acapture::IAudioMixer* mixer_ = nullptr;
};

class FakeWebPage final : public FakeAddressSource<vcapture::IWebBrowserSource, vcapture::kKindWebPage> {
public:
    using FakeAddressSource::FakeAddressSource;
    void setViewport(int32_t, int32_t) override {}
    void setRect(int32_t, int32_t, int32_t, int32_t) override {}
    void getRect(int32_t& x, int32_t& y, int32_t& width, int32_t& height) const override { x = y = width = height = 0; }
    void getScrollPosition(int32_t& x, int32_t& y) override { x = y = 0; }
    void setScrollPosition(int32_t first, int32_t second) override {
        std::lock_guard<std::mutex> guard(lock_);
        scrolls_.emplace_back(first, second);
    }
    std::vector<std::pair<int32_t, int32_t>> Scrolls() {
        std::lock_guard<std::mutex> guard(lock_);
        return scrolls_;
    }

private:
    std::mutex lock_;
    std::vector<std::pair<int32_t, int32_t>> scrolls_;
};

class FakeIpCamera final : public FakeAddressSource<vcapture::IIpCameraSource, vcapture::kKindIpCamera> {
public:
    using FakeAddressSource::FakeAddressSource;
    void setSize(int32_t, int32_t) override {}
    bool testConnection() override { return hasPicture; }
};

// Installs the fakes as the page and camera kinds for the scope, restoring what was there.
class FakeAddressKinds {
public:
    FakeAddressKinds()
        : page_(vcapture::RegisterSourceCreator(vcapture::kKindWebPage,
                                                [](vcapture::CVideoContext&, vcapture::CMMFLayer& layer) -> vcapture::ICaptureSource* {
                                                    return new FakeWebPage(&layer);
                                                })),
          camera_(vcapture::RegisterSourceCreator(vcapture::kKindIpCamera,
                                                  [](vcapture::CVideoContext&, vcapture::CMMFLayer& layer) -> vcapture::ICaptureSource* {
                                                      return new FakeIpCamera(&layer);
                                                  })) {}
    ~FakeAddressKinds() {
        vcapture::RegisterSourceCreator(vcapture::kKindWebPage, page_);
        vcapture::RegisterSourceCreator(vcapture::kKindIpCamera, camera_);
    }
    FakeAddressKinds(const FakeAddressKinds&) = delete;
    FakeAddressKinds& operator=(const FakeAddressKinds&) = delete;

private:
    vcapture::SourceCreator page_;
    vcapture::SourceCreator camera_;
};

}  // namespace kvtest
