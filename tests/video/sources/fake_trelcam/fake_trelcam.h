#pragma once
// A stand-in IP-camera module for the IP-camera source's tests: a shared object exporting
// getAVSource like libtrelcam.so, whose camera objects write down every call the source makes
// and deliver what the test hands them. The test reaches the module's script through the export
// fakeTrelcamScript of the same loaded object.
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "video/sources/avlink/av_source.h"

struct FakeTrelcamScript {
    std::mutex lock;
    bool giveNoCamera = false;    // getAVSource returns null
    bool pictureOnOpen = false;   // open delivers one 2 x 2 picture before it returns
    std::vector<std::string> calls;  // "open", "setViewport 640 360", ... in order; "destroy" last
    // The newest camera's callbacks while it is open.
    vcapture::AVDataCallback video, audio;
    void* videoUser = nullptr;
    void* audioUser = nullptr;

    // Back to the state a freshly loaded module starts in.
    void Reset() {
        std::lock_guard<std::mutex> guard(lock);
        giveNoCamera = pictureOnOpen = false;
        calls.clear();
        video = audio = nullptr;
        videoUser = audioUser = nullptr;
    }
    std::vector<std::string> Calls() {
        std::lock_guard<std::mutex> guard(lock);
        return calls;
    }
    // Hands bytes to the open camera's callback, as the module's worker would; false when none.
    bool DeliverPicture(const std::vector<uint8_t>& bytes) { return Deliver(bytes, true); }
    bool DeliverSound(const std::vector<uint8_t>& bytes) { return Deliver(bytes, false); }

private:
    bool Deliver(const std::vector<uint8_t>& bytes, bool picture) {
        std::lock_guard<std::mutex> guard(lock);
        const vcapture::AVDataCallback& callback = picture ? video : audio;
        if (!callback) return false;
        callback(bytes.data(), int32_t(bytes.size()), picture ? videoUser : audioUser);
        return true;
    }
};

using FakeTrelcamScriptExport = FakeTrelcamScript* (*)();
