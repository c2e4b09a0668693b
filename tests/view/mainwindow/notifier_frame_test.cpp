// The notifier frame in the real main window's canvas panel, offscreen, with FakeCore: the chat
// menu's "Edit" makes it once over the notifier's area and starts the notification preview, its
// close button ends both, its picture button hands the chosen file on, and its moves and resizes
// become the notifier's area in canvas pixels.
#include <gtest/gtest.h>

#include "base/notifier_layout_query.h"
#include "base/protocol/codes.h"
#include "base/protocol/private_messages.h"
#include "tests/tools/dpi_override.h"
#include "tests/view/mainwindow/running_ui.h"
#include "view/mainwindow/canvas_panel.h"
#include "view/mainwindow/main_window_parts.h"
#include "view/mainwindow/notify_frame.h"

namespace {

namespace pui = platform::ui;
using namespace kestrava;
using kvtest::OnGui;

// The fixture plays the core's part with one record: a layout query copies stored_ out and a
// layout command overwrites it, so a test sends the panel a command or frame message and then
// reads the result from stored_ or from the calls FakeCore logged. The handlers are registered
// before RunningUi::SetUp, so anything the UI asks while starting already gets these answers.
class NotifierFrameTest : public kvtest::RunningUi, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        core_.OnCommand<SizeI>(CMD_GET_CANVAS_SIZE, [](SizeI& size) {
            size = {1280, 720};
            return 1;
        });
        core_.OnCommand<NotifierLayoutQuery>(CMD_GET_NOTIFIER_LAYOUT, [this](NotifierLayoutQuery& l) {
            l = stored_;
            return 1;
        });
        // The whole record is replaced, so a field the panel fails to carry over shows up as a
        // changed value in stored_.
        core_.OnCommand<NotifierLayoutQuery>(CMD_SET_NOTIFIER_LAYOUT, [this](NotifierLayoutQuery& l) {
            stored_ = l;
            return 1;
        });
        core_.OnBareCommand(CMD_SHOW_NOTIFICATION_PREVIEW, [] { return 1; });
        core_.OnBareCommand(CMD_HIDE_NOTIFICATION_PREVIEW, [] { return 1; });
        RunningUi::SetUp();
    }
    ui::CCanvasPanel& Panel() { return Main().CanvasPanel(); }
    ui::CNotifyFrame& Frame() { return Panel().NotifierFrame(); }
    void Command(int id) {
        OnGui([&] { ui::SendCommand(Panel().Handle(), static_cast<uint32_t>(id), 0, pui::kNoWindow); });
    }
    bool FrameShown() {
        bool shown = false;
        OnGui([&] { shown = pui::IsWindowVisible(Frame().Handle()); });
        return shown;
    }
    // Preview pixels per canvas pixel. Tests read it at run time, and multiply to go from canvas
    // to frame and divide to go back.
    float Scale() {
        float k = 0;
        OnGui([&] { k = ui::GetCanvasPreviewScale(); });
        return k;
    }

    // Members are constructed before SetUp runs, so the scale override is in place before
    // RunningUi::SetUp.
    kvtest::DpiOverride dpi_{GetParam()};
    NotifierLayoutQuery stored_{"", 200, 100, 400, 300, {}, 64, 48};
};

TEST_P(NotifierFrameTest, EditShowsTheFrameOnTheNotifiersAreaAndCloseHidesIt) {
    Command(ui::kCmdEditNotifier);
    EXPECT_TRUE(FrameShown());
    const std::vector<uint32_t> codes = core_.Codes();
    const auto show = std::find(codes.begin(), codes.end(), CMD_SHOW_NOTIFICATION_PREVIEW);
    ASSERT_NE(show, codes.end());
    // The search stops at the preview command and returns that position when nothing is found, so
    // inequality means a layout query came earlier.
    EXPECT_NE(std::find(codes.begin(), show, CMD_GET_NOTIFIER_LAYOUT), show) << "the area is read first";
    const float k = Scale();
    ASSERT_GT(k, 0.0f);
    const ui::FrameGeometry g = Frame().Geometry();
    // The casts drop the fraction, as the frame's whole pixels do: at a scale of 0.33, canvas x
    // 200 becomes 66.
    EXPECT_EQ(g.x, static_cast<int>(200 * k));
    EXPECT_EQ(g.y, static_cast<int>(100 * k));
    EXPECT_EQ(g.width, static_cast<int>(400 * k));
    EXPECT_EQ(g.height, static_cast<int>(300 * k));
    const pui::WindowHandle first = Frame().Handle();

    core_.ClearCalls();
    Command(ui::kCmdCloseNotifier);
    EXPECT_FALSE(FrameShown());
    // The whole list is compared, so closing must send this one command and must not write the
    // layout.
    EXPECT_EQ(core_.Codes(), (std::vector<uint32_t>{CMD_HIDE_NOTIFICATION_PREVIEW}));
    // Shown again, not made again.
    Command(ui::kCmdEditNotifier);
    EXPECT_TRUE(FrameShown());
    EXPECT_EQ(Frame().Handle(), first);
}

TEST_P(NotifierFrameTest, MovesAndResizesBecomeTheNotifiersArea) {
    Command(ui::kCmdEditNotifier);
    const float k = Scale();
    const auto report = [&](uint32_t message, ui::FrameGeometry g) {
        OnGui([&] {
            // The record is passed as a pointer to the lambda's own parameter, which works only
            // because the send returns after handling; a posted message would find it gone.
            pui::SendMessage(Panel().Handle(), message, static_cast<pui::WParam>(Frame().Handle()),
                             reinterpret_cast<pui::LParam>(&g));
        });
    };
    // The size 999 differs from the stored one on purpose: at a scale of 0.5 the move gives x 100
    // and y 80, while a width taken from the report would be 1998 instead of 400.
    report(ui::WM_FRAME_MOVED, {50, 40, 999, 999, {}});
    EXPECT_EQ(stored_.x, static_cast<int>(50 / k));
    EXPECT_EQ(stored_.y, static_cast<int>(40 / k));
    EXPECT_EQ(stored_.width, 400) << "a move keeps the size";
    report(ui::WM_FRAME_RESIZED, {60, 30, 300, 120, {}});
    EXPECT_EQ(stored_.x, static_cast<int>(60 / k));
    EXPECT_EQ(stored_.width, static_cast<int>(300 / k));
    EXPECT_EQ(stored_.height, static_cast<int>(120 / k));
    EXPECT_EQ(stored_.cornerRadii, (std::array<int32_t, 4>{0, 0, 0, 0}));
    // A report without its record changes nothing.
    const NotifierLayoutQuery before = stored_;
    // The zero last argument is a null record pointer, which the panel has to check before
    // reading.
    OnGui([&] { pui::SendMessage(Panel().Handle(), ui::WM_FRAME_RESIZED, 0, 0); });
    EXPECT_EQ(stored_.x, before.x);
    EXPECT_EQ(stored_.width, before.width);
}

TEST_P(NotifierFrameTest, ThePictureButtonHandsTheChosenFileToTheNotifier) {
    core_.OnCommand<NotifierImageRequest>(CMD_UPDATE_NOTIFIER_ITEMS);
    Command(ui::kCmdEditNotifier);
    choosers_.QueueFiles({});  // cancelled: nothing changes
    Command(ui::kCmdNotifierImage);
    choosers_.QueueFiles({"/tmp/tip.png"});
    Command(ui::kCmdNotifierImage);
    std::vector<NotifierImageRequest> sent;
    // The cast throws if the logged record has another type, so it must match the type registered
    // for this command above.
    for (const auto& call : core_.Calls())
        if (call.code == CMD_UPDATE_NOTIFIER_ITEMS) sent.push_back(std::any_cast<NotifierImageRequest>(call.record));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].path, "/tmp/tip.png");
    EXPECT_EQ(sent[0].text, "");
    const auto requests = choosers_.Requests();
    // Two requests against one sent command show that the cancelled choice did open the chooser.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].file.title, "Select an image file");
    EXPECT_EQ(requests[0].file.owner, MainHandle());
    EXPECT_EQ(requests[0].file.filters,
              (std::vector<pui::FileFilter>{{"Image files", "*.jpg;*.png;*.tiff;*.gif"}, {"All Files", "*.*"}}));
}

// Each test runs once per listed scale, which reaches the fixture through GetParam.
INSTANTIATE_TEST_SUITE_P(Scales, NotifierFrameTest, ::testing::ValuesIn(kvtest::kTestedDpiScales));

}  // namespace
