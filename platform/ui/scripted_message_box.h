#pragma once
// A message box for tests: records every box and answers from a script, never showing anything.
#include <deque>
#include <mutex>
#include <vector>

#include "platform/ui/message_box.h"

namespace platform::ui {

class ScriptedMessageBox : public IMessageBox {
public:
    struct Shown {
        WindowHandle owner;
        std::string text;
        std::string caption;
        uint32_t type;
        bool async;
    };

    // Installs itself for its lifetime.
    ScriptedMessageBox();
    ~ScriptedMessageBox() override;

    // Answers given in order; once used up, every box answers `fallback`.
    void QueueAnswer(int answer);
    void SetFallbackAnswer(int answer);
    std::vector<Shown> Boxes() const;

    int Show(WindowHandle owner, const std::string& text, const std::string& caption, uint32_t type) override;
    void ShowAsync(WindowHandle owner, const std::string& text, const std::string& caption, uint32_t type) override;

private:
    mutable std::mutex lock_;
    std::deque<int> answers_;
    int fallback_ = IDOK;
    std::vector<Shown> boxes_;
};

}  // namespace platform::ui
