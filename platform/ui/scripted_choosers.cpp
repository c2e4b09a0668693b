/*
 * Answers file, save, folder and color requests from four separate queues, so the script of one
 * kind does not disturb another. Each call first records its request and then takes the front
 * answer of its queue. One mutex guards the queues and the record, which lets a test script and
 * inspect from a different thread than the one that asks.
 */
#include "platform/ui/scripted_choosers.h"

namespace platform::ui {

namespace {

// Takes the front answer; an empty queue gives T{}, which is an empty list, an empty string or
// nullopt. It does no locking itself, so the caller must hold lock_.
template <class T>
T Next(std::deque<T>& queue) {
    if (queue.empty()) return T{};
    // Moved out first, because pop_front destroys the element.
    T answer = std::move(queue.front());
    queue.pop_front();
    return answer;
}

}  // namespace

ScriptedChoosers::ScriptedChoosers() { SetChoosers(this); }

ScriptedChoosers::~ScriptedChoosers() { SetChoosers(nullptr); }

void ScriptedChoosers::QueueFiles(std::vector<std::string> paths) {
    std::lock_guard<std::mutex> guard(lock_);
    files_.push_back(std::move(paths));
}

void ScriptedChoosers::QueueSave(std::string path) {
    std::lock_guard<std::mutex> guard(lock_);
    saves_.push_back(std::move(path));
}

void ScriptedChoosers::QueueFolder(std::string path) {
    std::lock_guard<std::mutex> guard(lock_);
    folders_.push_back(std::move(path));
}

void ScriptedChoosers::QueueColor(std::optional<uint32_t> color) {
    std::lock_guard<std::mutex> guard(lock_);
    colors_.push_back(color);
}

std::vector<ScriptedChoosers::Request> ScriptedChoosers::Requests() const {
    std::lock_guard<std::mutex> guard(lock_);
    return requests_;
}

std::vector<std::string> ScriptedChoosers::OpenFiles(const FileChooserRequest& request) {
    std::lock_guard<std::mutex> guard(lock_);
    requests_.push_back({Kind::kOpen, request});
    return Next(files_);
}

std::string ScriptedChoosers::SaveFile(const FileChooserRequest& request) {
    std::lock_guard<std::mutex> guard(lock_);
    requests_.push_back({Kind::kSave, request});
    return Next(saves_);
}

std::string ScriptedChoosers::PickFolder(WindowHandle owner, const std::string& title,
                                         const std::string& initialFolder) {
    std::lock_guard<std::mutex> guard(lock_);
    // A folder request is recorded in the file request type; the fields not set here keep their
    // defaults.
    FileChooserRequest shown;
    shown.owner = owner;
    shown.title = title;
    shown.initialPath = initialFolder;
    requests_.push_back({Kind::kFolder, shown});
    return Next(folders_);
}

std::optional<uint32_t> ScriptedChoosers::PickColor(WindowHandle owner, uint32_t initial) {
    std::lock_guard<std::mutex> guard(lock_);
    FileChooserRequest shown;
    shown.owner = owner;
    // The one kind that fills initialColor; the others leave it at 0.
    requests_.push_back({Kind::kColor, shown, initial});
    return Next(colors_);
}

}  // namespace platform::ui
