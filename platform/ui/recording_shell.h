#pragma once
// A shell for tests: records every command it is asked to start and starts nothing.
#include <mutex>
#include <vector>

#include "platform/ui/shell.h"

namespace platform::ui {

class RecordingShell : public IShell {
public:
    // Installs itself for its lifetime.
    RecordingShell();
    ~RecordingShell() override;

    // What Start answers (true: the program "runs").
    void SetAnswer(bool answer);
    std::vector<ShellCommand> Commands() const;

    bool Start(const ShellCommand& command) override;

private:
    mutable std::mutex lock_;
    bool answer_ = true;
    std::vector<ShellCommand> commands_;
};

}  // namespace platform::ui
