#pragma once
// Choosers for tests: record every request and answer from a script, showing nothing. An
// unscripted request answers as cancelled.
#include <deque>
#include <mutex>
#include <vector>

#include "platform/ui/choosers.h"

namespace platform::ui {

class ScriptedChoosers : public IChoosers {
public:
    enum class Kind { kOpen, kSave, kFolder, kColor };
    struct Request {
        Kind kind;
        FileChooserRequest file;  // kOpen, kSave; kFolder: owner, title and initialPath
        uint32_t initialColor = 0;
    };

    // Installs itself for its lifetime.
    ScriptedChoosers();
    ~ScriptedChoosers() override;

    // The next answers, in order per kind; an empty list or text is a cancel.
    void QueueFiles(std::vector<std::string> paths);
    void QueueSave(std::string path);
    void QueueFolder(std::string path);
    void QueueColor(std::optional<uint32_t> color);
    std::vector<Request> Requests() const;

    std::vector<std::string> OpenFiles(const FileChooserRequest& request) override;
    std::string SaveFile(const FileChooserRequest& request) override;
    std::string PickFolder(WindowHandle owner, const std::string& title, const std::string& initialFolder) override;
    std::optional<uint32_t> PickColor(WindowHandle owner, uint32_t initial) override;

private:
    mutable std::mutex lock_;
    std::deque<std::vector<std::string>> files_;
    std::deque<std::string> saves_;
    std::deque<std::string> folders_;
    std::deque<std::optional<uint32_t>> colors_;
    std::vector<Request> requests_;
};

}  // namespace platform::ui
