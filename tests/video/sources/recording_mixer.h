#pragma once
// A scene mixer for the sources' tests that writes down each push.
#include <mutex>
#include <string>
#include <vector>

#include "audio/audio_mixer.h"

namespace kvtest {

class RecordingMixer : public acapture::IAudioMixer {
public:
    struct Push {
        int32_t track;
        size_t bytes;
        int32_t kind;
        std::string name;
        bool named;  // the level tag carried a name (name then holds it)
        bool invert;
    };
    void setUserValue(int32_t) override {}
    void setMuteAll(bool) override {}
    bool isMuteAll() override { return false; }
    bool setVolume(int32_t, float) override { return true; }
    float getVolume(int32_t) override { return 1.0f; }
    void setMuted(int32_t, bool) override {}
    void removeTrack(int32_t) override {}
    bool pushSamples(int32_t track, const void*, size_t bytes, const AudioLevelInfo* info, bool invert) override {
        std::lock_guard<std::mutex> guard(lock_);
        const bool named = info && info->name;
        pushes_.push_back({track, bytes, info ? info->kind : -1, named ? info->name : "", named, invert});
        return true;
    }
    std::vector<Push> pushes() const {
        std::lock_guard<std::mutex> guard(lock_);
        return pushes_;
    }

private:
    mutable std::mutex lock_;
    std::vector<Push> pushes_;
};

}  // namespace kvtest
