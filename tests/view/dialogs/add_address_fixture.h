#pragma once
// "Add Browser" and "Add IP Camera" over the running main window at a DPI percentage: the core
// answers both recent-list commands from the test's lists, and thumbnails are PNG files the test
// writes into a folder of its own.
#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/protocol/codes.h"
#include "base/source_desc.h"
#include "tests/tools/dpi_override.h"
#include "tests/view/mainwindow/running_ui.h"
#include "view/dialogs/dlg_add_address.h"
#include "view/drop_down.h"

namespace kvtest {

class AddressDialogFixture : public RunningUi {
protected:
    void SetUp() override {
        core_.OnCommand<std::vector<SourceDesc>>(kestrava::CMD_LIST_RECENT_BROWSERS, [this](auto& list) {
            std::lock_guard<std::mutex> guard(lock_);
            list = browsers_;
            return 1;
        });
        core_.OnCommand<std::vector<SourceDesc>>(kestrava::CMD_LIST_RECENT_IPCAMS, [this](auto& list) {
            std::lock_guard<std::mutex> guard(lock_);
            list = cameras_;
            return 1;
        });
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(test->test_suite_name()) + "_" + test->name();
        for (char& c : name)
            if (c == '/') c = '_';
        pictures_ = std::filesystem::temp_directory_path() / ("kv-recents-" + name);
        std::filesystem::remove_all(pictures_);
        std::filesystem::create_directories(pictures_);
        RunningUi::SetUp();
        boxesAtStart_ = boxes_.Boxes().size();  // the main window's own start-up boxes
    }
    void TearDown() override {
        OnGui([&] { dialogs_.clear(); });
        RunningUi::TearDown();
        std::filesystem::remove_all(pictures_);
    }

    // A recent source as the core lists it; with `picture` its thumbnail file exists.
    SourceDesc Recent(const std::string& address, bool picture, uint32_t rgb = 0x3070C0) {
        SourceDesc recent;
        recent.path = address;
        const auto file = pictures_ / ("c" + std::to_string(++pictureCount_) + ".png");
        recent.properties["thumbnail"] = {file.string()};
        if (picture) {
            QImage image(176, 99, QImage::Format_RGB888);
            image.fill(QColor::fromRgb(rgb));
            EXPECT_TRUE(image.save(QString::fromStdString(file.string())));
        }
        return recent;
    }
    void SetRecents(std::vector<SourceDesc> browsers, std::vector<SourceDesc> cameras) {
        std::lock_guard<std::mutex> guard(lock_);
        browsers_ = std::move(browsers);
        cameras_ = std::move(cameras);
    }

    // Builds the dialog on the GUI thread and runs it modally; the fixture destroys it.
    template <class D>
    D& Open() {
        OnGui([&] { dialogs_.push_back(std::make_unique<D>()); });
        D& dialog = static_cast<D&>(*dialogs_.back());
        runs_.push_back(StartModal(dialog));
        return dialog;
    }
    int Result() { return runs_.back().Wait(); }
    bool Running(ui::CDialog& dialog) {
        bool visible = false;
        OnGui([&] { visible = platform::ui::IsWindowVisible(dialog.Handle()); });
        return visible;
    }
    // The boxes shown since the main window started.
    std::vector<platform::ui::ScriptedMessageBox::Shown> NewBoxes() const {
        auto boxes = boxes_.Boxes();
        boxes.erase(boxes.begin(), boxes.begin() + static_cast<std::ptrdiff_t>(boxesAtStart_));
        return boxes;
    }
    static void Press(ui::CDialog& dialog, int id) {
        ui::SendCommand(dialog.Handle(), static_cast<uint32_t>(id), 0, platform::ui::kNoWindow);
    }
    static ui::CDropBox& Field(ui::CDlgAddAddress& dialog) { return *dialog.AddressField(); }
    static std::string Shown(ui::CDlgAddAddress& dialog) { return Field(dialog).GetWindowTextString(); }
    static void Type(ui::CDlgAddAddress& dialog, const std::string& text) {
        platform::ui::SetWindowText(Field(dialog).Handle(), text);
    }
    static bool HeadingVisible(ui::CDlgAddAddress& dialog) {
        return platform::ui::IsWindowVisible(dialog.FindControl(ui::kRecentHeadingId)->Handle());
    }

    std::vector<std::unique_ptr<ui::CDialog>> dialogs_;
    std::vector<ModalRun> runs_;
    std::filesystem::path pictures_;
    size_t boxesAtStart_ = 0;

private:
    std::mutex lock_;
    std::vector<SourceDesc> browsers_;
    std::vector<SourceDesc> cameras_;
    int pictureCount_ = 0;
};

}  // namespace kvtest
