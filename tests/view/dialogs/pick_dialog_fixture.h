#pragma once
// The add-source dialogs over the running main window with FakeCore as the core: a dialog is
// built on the GUI thread and run modally from the test thread, so the test acts inside its
// loop; the message boxes it shows are recorded. The fixture destroys the dialogs on the GUI
// thread.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/tools/dpi_override.h"
#include "tests/view/mainwindow/running_ui.h"

namespace kvtest {

class PickDialogTest : public RunningUi {
protected:
    void SetUp() override {
        RunningUi::SetUp();
        boxesBefore_ = boxes_.Boxes().size();  // the main window's own, at its start
    }
    void TearDown() override {
        OnGui([&] { dialogs_.clear(); });
        RunningUi::TearDown();
    }

    template <class D>
    D& Open() {
        OnGui([&] { dialogs_.push_back(std::make_unique<D>()); });
        runs_.push_back(StartModal(*dialogs_.back()));
        return static_cast<D&>(*dialogs_.back());
    }
    int Result() { return runs_.back().Wait(); }
    bool Running(ui::CDialog& dialog) {
        bool visible = false;
        OnGui([&] { visible = platform::ui::IsWindowVisible(dialog.Handle()); });
        return visible;
    }
    static void CloseButton(ui::CDialog& dialog) {
        OnGui([&] { MouseClick(dialog.CloseButton().Handle(), {4, 4}); });
    }
    // The texts of the boxes shown since the main window started.
    std::vector<std::string> BoxTexts() const {
        std::vector<std::string> texts;
        const auto shown = boxes_.Boxes();
        for (size_t i = boxesBefore_; i < shown.size(); ++i) {
            const auto& box = shown[i];
            texts.push_back(box.text);
            EXPECT_EQ(box.caption, "Kestrava");
            EXPECT_EQ(box.type, platform::ui::MB_ICONINFORMATION);
            EXPECT_EQ(box.owner, platform::ui::kNoWindow);
        }
        return texts;
    }
    // The records of every request with that code, in order.
    template <class R>
    std::vector<R> Records(uint32_t code, FakeCore::Kind kind = FakeCore::Kind::kCommand) const {
        std::vector<R> records;
        for (const auto& call : core_.Calls())
            if (call.kind == kind && call.code == code && call.record.has_value())
                records.push_back(std::any_cast<R>(call.record));
        return records;
    }

    std::vector<std::unique_ptr<ui::CDialog>> dialogs_;
    std::vector<ModalRun> runs_;
    size_t boxesBefore_ = 0;
};

}  // namespace kvtest
