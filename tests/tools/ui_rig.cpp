/*
 * Builds the surroundings of a UI test and takes them down in reverse order of dependence. The
 * parent window lives on the GUI thread, where it collects command notifications; the test thread
 * reads or clears them through the rig under the window's mutex.
 */
#include "tests/tools/ui_rig.h"

#include <gtest/gtest.h>

#include "platform/ui/gui_thread.h"
#include "view/draw.h"

namespace kvtest {

// Painted in the theme's background colour 11, as the program's windows are.
class UiRig::ParentWindow : public ui::CWindow {
public:
    void OnPaint(ui::WindowHandle) override { ui::CPaintScope paint(*this); }
    void OnCommand(ui::WindowHandle, int id, ui::WindowHandle control, int notifyCode) override {
        std::lock_guard<std::mutex> guard(lock);
        commands.push_back({id, notifyCode, control});
    }
    mutable std::mutex lock;
    std::vector<CommandSeen> commands;
};

// dpi_ is the first member, so the override is in place before the view and window exist and
// outlasts both.
UiRig::UiRig(int dpiPercent, int parentX, int parentY) : dpi_(dpiPercent) {
    EXPECT_TRUE(platform::ui::StartGuiThread());
    view_ = std::make_unique<ui::CView>();
    // The global only borrows the view; view_ owns it.
    ui::g_view = view_.get();
    core_ = std::make_unique<FakeCore>(*view_);
    parent_ = std::make_unique<ParentWindow>();
    OnGui([&] {
        const ui::Bounds bounds{parentX, parentY, 400, 300};
        EXPECT_TRUE(parent_->Create(platform::ui::kNoWindow, "Static", platform::ui::WS_POPUP | platform::ui::WS_VISIBLE,
                                    &bounds, "rig", 0));
    });
}

UiRig::~UiRig() {
    // Windows go on the GUI thread, before the view and its theme.
    OnGui([&] { parent_.reset(); });
    // The core holds on to the view it was built with, so it goes first; g_view is then cleared
    // before its object is destroyed.
    core_.reset();
    ui::g_view = nullptr;
    view_.reset();
}

platform::ui::WindowHandle UiRig::Parent() const { return parent_->Handle(); }

std::vector<CommandSeen> UiRig::Commands() const {
    std::lock_guard<std::mutex> guard(parent_->lock);
    // Copied while the lock is held, so the caller's list does not change when further commands
    // arrive.
    return parent_->commands;
}

void UiRig::ClearCommands() {
    std::lock_guard<std::mutex> guard(parent_->lock);
    parent_->commands.clear();
}

}  // namespace kvtest
