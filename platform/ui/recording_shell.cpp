/*
 * Keeps a copy of every command passed to Start and returns the preset answer, with one mutex over
 * both so that a test may read them while another thread starts commands.
 */
#include "platform/ui/recording_shell.h"

namespace platform::ui {

RecordingShell::RecordingShell() { SetShell(this); }

RecordingShell::~RecordingShell() { SetShell(nullptr); }

void RecordingShell::SetAnswer(bool answer) {
    std::lock_guard<std::mutex> guard(lock_);
    answer_ = answer;
}

std::vector<ShellCommand> RecordingShell::Commands() const {
    std::lock_guard<std::mutex> guard(lock_);
    return commands_;
}

bool RecordingShell::Start(const ShellCommand& command) {
    std::lock_guard<std::mutex> guard(lock_);
    commands_.push_back(command);
    return answer_;
}

}  // namespace platform::ui
