/*
 * Acts as a loadable camera module whose cameras record what is done to them instead of capturing
 * anything. One script object is shared by the module's exports, the cameras and the test, with
 * its lock guarding the call list and the published callbacks. A camera keeps the callbacks it is
 * given to itself until open copies them into the script, from where the test can feed them bytes;
 * close takes them out again. The getters return fixed zeros, false or empty values and leave no
 * entry.
 */
#include "tests/video/sources/fake_trelcam/fake_trelcam.h"

namespace {

// One for the loaded module, not one for each camera, so calls from successive cameras add up
// until Reset.
FakeTrelcamScript g_script;

class FakeCamera final : public vcapture::IAVSource {
public:
    ~FakeCamera() override { Note("destroy"); }
    bool setTarget(const std::string& target) override { return Note("setTarget " + target); }
    void setViewport(int32_t width, int32_t height) override {
        Note("setViewport " + std::to_string(width) + " " + std::to_string(height));
    }
    void setRect(int32_t x, int32_t y, int32_t width, int32_t height) override {
        Note("setRect " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(width) + " " +
             std::to_string(height));
    }
    int64_t getScrollPosition(int32_t& x, int32_t& y) override { return x = y = 0; }
    void setScrollPosition(int32_t, int32_t) override { Note("setScrollPosition"); }
    bool select(const std::string&) override { return Note("select"); }
    void setImageFormat(int32_t format) override { Note("setImageFormat " + std::to_string(format)); }
    void setAudioFormat(const vcapture::AudioFormatDesc&) override { Note("setAudioFormat"); }
    // Takes the lock itself instead of calling Note, because std::mutex cannot be locked twice by
    // one thread.
    bool open() override {
        std::lock_guard<std::mutex> guard(g_script.lock);
        g_script.calls.push_back("open");
        g_script.video = video_;
        g_script.videoUser = videoUser_;
        g_script.audio = audio_;
        g_script.audioUser = audioUser_;
        if (g_script.pictureOnOpen && video_) {
            const uint8_t picture[12] = {};
            // Runs with the script's lock held, so the callback must not call a method that ends
            // in Note, or it would deadlock. The 12 bytes are 2 x 2 pixels of 3 bytes.
            video_(picture, 12, videoUser_);
        }
        return true;
    }
    // Waits for a delivery in progress, which holds the same lock; later deliveries find no
    // callback and return false.
    void close() override {
        std::lock_guard<std::mutex> guard(g_script.lock);
        g_script.calls.push_back("close");
        g_script.video = nullptr;
        g_script.audio = nullptr;
    }
    void pause() override { Note("pause"); }
    void resume() override { Note("resume"); }
    void setVideoCallback(vcapture::AVDataCallback callback, void* user) override {
        Note(callback ? "setVideoCallback" : "clearVideoCallback");
        // Stored on the camera only, so a callback set while open reaches the script at the next
        // open.
        video_ = std::move(callback);
        videoUser_ = user;
    }
    void setAudioCallback(vcapture::AVDataCallback callback, void* user) override {
        Note(callback ? "setAudioCallback" : "clearAudioCallback");
        audio_ = std::move(callback);
        audioUser_ = user;
    }
    int32_t getResultCode() override { return 0; }
    std::string getTarget() override { return {}; }
    std::string getSelector() override { return {}; }
    void getViewport(int32_t& width, int32_t& height) override { width = height = 0; }
    void getRect(int32_t& x, int32_t& y, int32_t& width, int32_t& height) override { x = y = width = height = 0; }
    int32_t getImageFormat() override { return 0; }
    void getAudioFormat(vcapture::AudioFormatDesc& format) override { format = {}; }
    bool isOpen() override { return false; }
    std::string getText() override { return {}; }
    bool isReady() override { return false; }
    void setText(const std::string&) override { Note("setText"); }
    void Update() override { Note("Update"); }
    bool isPaused() override { return false; }

private:
    // The constant true lets the methods that return bool report success in the same statement.
    static bool Note(const std::string& call) {
        std::lock_guard<std::mutex> guard(g_script.lock);
        g_script.calls.push_back(call);
        return true;
    }

    vcapture::AVDataCallback video_, audio_;
    void* videoUser_ = nullptr;
    void* audioUser_ = nullptr;
};

}  // namespace

// C linkage keeps the name unmangled, so it can be looked up in the loaded object.
extern "C" __attribute__((visibility("default"))) FakeTrelcamScript* fakeTrelcamScript() { return &g_script; }

extern "C" __attribute__((visibility("default"))) vcapture::IAVSource* getAVSource() {
    {
        std::lock_guard<std::mutex> guard(g_script.lock);
        if (g_script.giveNoCamera) return nullptr;
    }
    // Made with new and handed over as a raw pointer: the caller has to delete it, which records
    // "destroy".
    return new FakeCamera();
}
