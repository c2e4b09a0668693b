/*
 * A browser that gets one RecordingClient reports to a single object, because the client returns
 * itself as each of its four handlers. Callbacks append to the records under one mutex, and the
 * test reads them through getters that take the same mutex and return copies. A test can therefore
 * poll while the browser is still calling, and what it has read doesn't change under it. The
 * handler pointers are the client itself, so they are valid only as long as it lives.
 */
#pragma once
// What the framework tests share: a client that records every handler call, and a scratch
// folder.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "platform/web/client.h"

namespace kvtest {

// A fresh folder under the system's temporary folder, removed with the object.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kv_web_XXXXXX").string();
        // mkdtemp replaces the six X characters in place, so it needs a writable string. If it
        // fails, path_ stays empty, which a test can see through Path().
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~TempFolder() {
        std::error_code error;
        // The overload with an error code keeps a failed removal from throwing out of the
        // destructor.
        std::filesystem::remove_all(path_, error);
    }
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Records the calls of every handler; safe to read from the test's thread.
class RecordingClient : public platform::web::Client,
                        public platform::web::RenderHandler,
                        public platform::web::LoadHandler,
                        public platform::web::LifeSpanHandler,
                        public platform::web::DisplayHandler {
public:
    struct Paint {
        int width = 0;
        int height = 0;
        std::vector<uint8_t> pixels;
    };
    struct LoadEnd {
        std::string frame;
        bool isMain = false;
        int status = 0;
    };

    RecordingClient(int width, int height) : width_(width), height_(height) {}

    platform::web::RenderHandler* GetRenderHandler() override { return this; }
    platform::web::LoadHandler* GetLoadHandler() override { return this; }
    platform::web::LifeSpanHandler* GetLifeSpanHandler() override { return this; }
    platform::web::DisplayHandler* GetDisplayHandler() override { return this; }

    platform::web::ViewRect GetViewRect(platform::web::Browser&) override { return {0, 0, width_, height_}; }
    // The picture is copied with four bytes per pixel and no padding between rows: 640x480 takes
    // 1,228,800 bytes. Widening width first keeps that product out of int arithmetic.
    void OnPaint(platform::web::Browser&, const uint8_t* buffer, int width, int height) override {
        std::lock_guard<std::mutex> guard(lock_);
        paints_.push_back({width, height, std::vector<uint8_t>(buffer, buffer + size_t(width) * height * 4)});
        // Only the newest pictures are kept: a page may paint for a while.
        if (paints_.size() > 4) paints_.erase(paints_.begin());
        // Counts dropped pictures too: after six paints Paints() holds the last four, while
        // PaintCount() returns 6.
        ++paintCount_;
    }
    void OnLoadEnd(platform::web::Browser&, const platform::web::Frame& frame, int status) override {
        std::lock_guard<std::mutex> guard(lock_);
        loads_.push_back({frame.identifier, frame.isMain, status});
    }
    void OnBeforePopup(platform::web::Browser&, const std::string& url) override {
        std::lock_guard<std::mutex> guard(lock_);
        popups_.push_back(url);
    }
    void OnBeforeClose(platform::web::Browser&) override {
        std::lock_guard<std::mutex> guard(lock_);
        ++closes_;
    }
    void OnConsoleMessage(platform::web::Browser&, const std::string& level, const std::string& message,
                          const std::string&, int) override {
        std::lock_guard<std::mutex> guard(lock_);
        // The source and line arguments are dropped, so level "error" with message "x" is stored
        // as "error: x".
        console_.push_back(level + ": " + message);
    }

    int PaintCount() const { std::lock_guard<std::mutex> guard(lock_); return paintCount_; }
    std::vector<Paint> Paints() const { std::lock_guard<std::mutex> guard(lock_); return paints_; }
    std::vector<LoadEnd> Loads() const { std::lock_guard<std::mutex> guard(lock_); return loads_; }
    std::vector<std::string> Popups() const { std::lock_guard<std::mutex> guard(lock_); return popups_; }
    std::vector<std::string> Console() const { std::lock_guard<std::mutex> guard(lock_); return console_; }
    int Closes() const { std::lock_guard<std::mutex> guard(lock_); return closes_; }

private:
    const int width_;
    const int height_;
    // Mutable, so that the const getters can lock it.
    mutable std::mutex lock_;
    std::vector<Paint> paints_;
    int paintCount_ = 0;
    std::vector<LoadEnd> loads_;
    std::vector<std::string> popups_;
    std::vector<std::string> console_;
    int closes_ = 0;
};

}  // namespace kvtest
