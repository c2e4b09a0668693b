#pragma once
// Shared pieces of the window layer's tests: the GUI thread for the whole program (offscreen
// unless a test program says otherwise) and a target that records its messages.
#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <vector>

#include "platform/ui/gui_thread.h"
#include "platform/ui/window.h"

namespace kvtest {

struct Message {
    uint32_t message;
    platform::ui::WParam wParam;
    platform::ui::LParam lParam;
};

// Records every message (on the GUI thread); an optional hook answers or reacts. The record may
// be read from any thread: a window that paints or blinks its caret keeps asking its target
// while the test thread looks. The hook is called without a lock: set it before the window
// exists or on the GUI thread, and clear it there before what it captures goes away.
class RecordingTarget : public platform::ui::IMessageTarget {
public:
    std::function<bool(uint32_t, platform::ui::WParam, platform::ui::LParam)> hook;

    bool OnWindowMessage(platform::ui::WindowHandle, uint32_t message, platform::ui::WParam wParam,
                         platform::ui::LParam lParam, platform::ui::LResult&) override {
        {
            std::lock_guard<std::mutex> guard(lock_);
            messages_.push_back({message, wParam, lParam});
        }
        return hook && hook(message, wParam, lParam);
    }
    std::vector<Message> Only(uint32_t message) const {
        std::lock_guard<std::mutex> guard(lock_);
        std::vector<Message> out;
        for (const Message& m : messages_)
            if (m.message == message) out.push_back(m);
        return out;
    }
    void Clear() {
        std::lock_guard<std::mutex> guard(lock_);
        messages_.clear();
    }

private:
    mutable std::mutex lock_;
    std::vector<Message> messages_;
};

// Runs fn on the GUI thread and waits for it.
inline void OnGui(const std::function<void()>& fn) { ASSERT_TRUE(platform::ui::RunOnGuiThread(fn, 10000)); }

class GuiTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(platform::ui::StartGuiThread()); }
};

// Stops the GUI thread after the last test, before the process exits.
class GuiThreadEnvironment : public ::testing::Environment {
public:
    void TearDown() override { EXPECT_TRUE(platform::ui::StopGuiThread(5000)); }
};

}  // namespace kvtest
