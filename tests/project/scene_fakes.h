#pragma once
// Stand-ins for what the project tests cannot have: a video context (the video side provides
// the real one) and the sound server (the audio layer's fake backend).
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/fake_backend.h"
#include "project/scene_video.h"

namespace kvtest {

// What one fake video context was asked to do, kept after the context is gone.
struct VideoCalls {
    std::vector<std::string> calls;
    bool active = false;
};

class FakeVideo final : public kestrava::ISceneVideo {
public:
    explicit FakeVideo(std::shared_ptr<VideoCalls> log) : log_(std::move(log)) {}
    void setActive(bool on, bool transition) override {
        log_->active = on;
        log_->calls.push_back(std::string(on ? "on" : "off") + (transition ? "+t" : ""));
    }
    bool isActive() override { return log_->active; }
    bool hasCanvas() override { return true; }
    void setCanvasSize(int32_t w, int32_t h) override {
        log_->calls.push_back("size " + std::to_string(w) + "x" + std::to_string(h));
    }
    void clearSources() override { log_->calls.push_back("clear sources"); }
    void clearRenderers() override { log_->calls.push_back("clear renderers"); }
    void deleteContext() override {
        log_->calls.push_back("delete");
        delete this;
    }

private:
    std::shared_ptr<VideoCalls> log_;
};

// Installs a fake sound server and a video factory that records every context it makes.
class SceneFakes {
public:
    SceneFakes() : backend(std::make_shared<platform::audio::FakeAudioBackend>()) {
        platform::audio::SetBackend(backend);
        kestrava::SetSceneVideoFactory([this] {
            videos.push_back(std::make_shared<VideoCalls>());
            return new FakeVideo(videos.back());
        });
    }
    ~SceneFakes() {
        kestrava::SetSceneVideoFactory(nullptr);
        platform::audio::SetBackend(nullptr);
    }
    std::shared_ptr<platform::audio::FakeAudioBackend> backend;
    std::vector<std::shared_ptr<VideoCalls>> videos;
};

}  // namespace kvtest
