#pragma once
// Stand-ins for what the project tests cannot have: a video context (the video side provides
// the real one) and the sound server (the audio layer's fake backend).
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/fake_backend.h"
#include "project/scene_video.h"

namespace kvtest {

// What one fake video context was asked to do, kept after the context is gone, and what it
// holds for the project file (tests fill the canvas and sources before a save).
struct VideoCalls {
    std::vector<std::string> calls;
    bool active = false;
    bool hasCanvas = true;
    kestrava::CanvasRecord canvas;
    std::vector<kestrava::VideoSourceRecord> sources;
    float frameRate = 0.0f;  // the last rate set
};

class FakeVideo final : public kestrava::ISceneVideo {
public:
    explicit FakeVideo(std::shared_ptr<VideoCalls> log) : log_(std::move(log)) {}
    void setActive(bool on, bool transition) override {
        log_->active = on;
        log_->calls.push_back(std::string(on ? "on" : "off") + (transition ? "+t" : ""));
    }
    bool isActive() override { return log_->active; }
    bool hasCanvas() override { return log_->hasCanvas; }
    void setCanvasSize(int32_t w, int32_t h) override {
        log_->canvas.width = w;
        log_->canvas.height = h;
        log_->calls.push_back("size " + std::to_string(w) + "x" + std::to_string(h));
    }
    void clearSources() override { log_->calls.push_back("clear sources"); }
    void clearRenderers() override { log_->calls.push_back("clear renderers"); }
    void deleteContext() override {
        log_->calls.push_back("delete");
        delete this;
    }
    bool readCanvas(kestrava::CanvasRecord& canvas) override {
        if (!log_->hasCanvas) return false;
        canvas = log_->canvas;
        return true;
    }
    void listSources(std::vector<kestrava::VideoSourceRecord>& sources) override {
        sources = log_->sources;
    }
    void setFrameRate(float rate) override {
        log_->frameRate = rate;
        log_->canvas.frameRate = rate;
        log_->calls.push_back("rate");
    }
    bool editEffects(const EffectEdit& edit) override {
        if (!log_->hasCanvas || !log_->canvas.hasEffects) return false;
        // As the video side does: only records the edit marked read go back.
        std::vector<kestrava::EffectRecord> records = log_->canvas.effects;
        for (kestrava::EffectRecord& record : records) record.read = false;
        edit(records);
        for (size_t i = 0; i < records.size(); ++i)
            if (records[i].read) log_->canvas.effects[i] = records[i];
        log_->calls.push_back("effects");
        return true;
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
            videos.back()->canvas = newCanvas;
            return new FakeVideo(videos.back());
        });
    }
    ~SceneFakes() {
        kestrava::SetSceneVideoFactory(nullptr);
        platform::audio::SetBackend(nullptr);
    }
    std::shared_ptr<platform::audio::FakeAudioBackend> backend;
    std::vector<std::shared_ptr<VideoCalls>> videos;
    // The canvas every new context starts with (its post-effects at their defaults).
    kestrava::CanvasRecord newCanvas;
};

}  // namespace kvtest
