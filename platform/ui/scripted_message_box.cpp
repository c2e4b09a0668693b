/*
 * Records message boxes and answers them from a queue, then from the fallback once the queue is
 * empty. Show and ShowAsync append to the same list under one mutex, so Boxes gives the order of
 * calls across both.
 */
#include "platform/ui/scripted_message_box.h"

namespace platform::ui {

ScriptedMessageBox::ScriptedMessageBox() { SetMessageBox(this); }

ScriptedMessageBox::~ScriptedMessageBox() { SetMessageBox(nullptr); }

void ScriptedMessageBox::QueueAnswer(int answer) {
    std::lock_guard<std::mutex> guard(lock_);
    answers_.push_back(answer);
}

void ScriptedMessageBox::SetFallbackAnswer(int answer) {
    std::lock_guard<std::mutex> guard(lock_);
    fallback_ = answer;
}

std::vector<ScriptedMessageBox::Shown> ScriptedMessageBox::Boxes() const {
    std::lock_guard<std::mutex> guard(lock_);
    return boxes_;
}

int ScriptedMessageBox::Show(WindowHandle owner, const std::string& text, const std::string& caption, uint32_t type) {
    std::lock_guard<std::mutex> guard(lock_);
    boxes_.push_back({owner, text, caption, type, false});
    // The box is already recorded at this point, so one answered by the fallback appears in Boxes
    // too.
    if (answers_.empty()) return fallback_;
    const int answer = answers_.front();
    answers_.pop_front();
    return answer;
}

void ScriptedMessageBox::ShowAsync(WindowHandle owner, const std::string& text, const std::string& caption,
                                   uint32_t type) {
    std::lock_guard<std::mutex> guard(lock_);
    // Takes no answer from the queue: one queued before this call is still there for the next
    // Show.
    boxes_.push_back({owner, text, caption, type, true});
}

}  // namespace platform::ui
