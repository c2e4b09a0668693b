/*
 * Exercises the services around the windows: painting, preview frames from other threads, message
 * boxes, scaling arithmetic and the stop of the GUI thread. The test bodies run on their own
 * thread and reach the windows through OnGui, which returns after its lambda has run, so locals
 * captured by reference can be read right after it. PostToGuiThread does not wait, and the tests
 * use it to keep the GUI thread busy. The last test uses no fixture and starts and stops the
 * thread itself, so it has to stay behind the tests that need a running one.
 */
#include <QApplication>
#include <QImage>
#include <QMessageBox>
#include <QPushButton>
#include <QPainter>
#include <QWidget>
#include <atomic>
#include <thread>

#include "platform/ui/dpi.h"
#include "platform/ui/gui_internal.h"
#include "platform/ui/host_widget.h"
#include "platform/ui/message_loop.h"
#include "platform/ui/paint.h"
#include "platform/ui/preview_sink.h"
#include "platform/ui/scripted_message_box.h"
#include "tests/platform/ui/ui_test_support.h"

using namespace platform::ui;
using kvtest::OnGui;
using kvtest::RecordingTarget;

namespace {

class GuiServicesTest : public kvtest::GuiTest {};

// Painting happens inside grab(), so a WM_PAINT hook runs before this returns. The pixmap becomes
// a QImage on the GUI thread, because an image may be read on the test's thread.
QImage Grab(WindowHandle window) {
    QImage image;
    OnGui([&] { image = detail::FindHost(window)->grab().toImage(); });
    return image;
}

TEST_F(GuiServicesTest, PaintHandlerDrawsThroughThePainterOfThePaint) {
    RecordingTarget target;
    WindowHandle window = kNoWindow;
    bool painterOutsidePaint = true;
    target.hook = [&](uint32_t m, WParam, LParam) {
        if (m != WM_PAINT) return false;
        QPainter* painter = GetPaintPainter(window);
        // The painter can be null, for instance if a paint comes before CreateWindow has returned
        // and set `window`.
        if (painter) painter->fillRect(0, 0, 40, 30, QColor(0x12, 0x34, 0x56));
        return true;
    };
    OnGui([&] {
        window = CreateWindow({kNoWindow, WS_POPUP | WS_VISIBLE, {0, 0, 80, 60}, "", 0, &target});
        // No paint is running at this point, so there must be no painter. The flag starts as true,
        // so it fails the test if it is never set.
        painterOutsidePaint = GetPaintPainter(window) != nullptr;
    });
    const QImage image = Grab(window);
    EXPECT_FALSE(painterOutsidePaint);
    EXPECT_EQ(image.pixel(5, 5) & 0xFFFFFF, 0x123456u);
    // The window goes before the local target and the variables its hook captured.
    OnGui([&] { DestroyWindow(window); });
}

TEST_F(GuiServicesTest, PreviewSinkShowsTheLatestFrameWithoutWaitingForTheGuiThread) {
    RecordingTarget target;
    WindowHandle window = kNoWindow;
    OnGui([&] { window = CreateWindow({kNoWindow, WS_POPUP | WS_VISIBLE, {0, 0, 64, 48}, "", 0, &target}); });
    auto sink = GetPreviewSink(window);
    ASSERT_TRUE(sink);
    EXPECT_EQ(GetPreviewSink(window), sink);  // one sink per window
    int width = 0, height = 0;
    sink->GetSize(width, height);
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 48);
    // Hiding is told to producers, so they can leave presenting out.
    EXPECT_TRUE(sink->Showing());
    OnGui([&] { ShowWindow(window, false); });
    EXPECT_FALSE(sink->Showing());
    OnGui([&] { ShowWindow(window, true); });
    EXPECT_TRUE(sink->Showing());

    // Presented from a producer thread while the GUI thread is busy: the call returns at once.
    std::atomic<bool> release{false};
    // Holds the GUI thread until the producer has presented both frames.
    ASSERT_TRUE(PostToGuiThread([&] {
        while (!release) std::this_thread::yield();
    }));
    std::thread producer([&] {
        std::vector<uint8_t> frame(16 * 8 * 4);
        // On a little-endian machine 0xFF0000FF lies in memory as FF 00 00 FF, that is blue,
        // green, red, alpha.
        for (uint32_t colour : {0xFF0000FFu, 0xFF00FF00u}) {  // blue, then green (BGRA words)
            for (size_t i = 0; i < frame.size(); i += 4) std::memcpy(&frame[i], &colour, 4);
            // A Present that waited for the GUI thread would never return, because `release` is
            // set only after this loop.
            EXPECT_TRUE(sink->Present(frame.data(), 16, 8, 16 * 4));
        }
        release = true;
    });
    // After the join `release` is set, so the GUI thread is free again and Grab can get its turn.
    producer.join();
    const QImage image = Grab(window);
    // The frame is 16 by 8 and the window 64 by 48. The point (32, 24) lies outside an unscaled
    // frame at the origin, so green there shows the stretching.
    EXPECT_EQ(image.pixel(32, 24) & 0xFFFFFF, 0x00FF00u);  // the latest frame, stretched

    OnGui([&] { DestroyWindow(window); });
    std::vector<uint8_t> frame(4 * 4 * 4, 0xFF);
    // The sink outlives its window because the test still holds it. From then on it refuses frames
    // and reports a size of zero.
    EXPECT_FALSE(sink->Present(frame.data(), 4, 4, 16));
    sink->GetSize(width, height);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(GetPreviewSink(window), nullptr);
}

TEST_F(GuiServicesTest, ScriptedMessageBoxRecordsAndAnswers) {
    // While it lives, this object answers in place of the real message box. The first call takes
    // the queued IDYES; the second finds the queue empty and gets IDOK.
    ScriptedMessageBox box;
    box.QueueAnswer(IDYES);
    EXPECT_EQ(MessageBox(kNoWindow, "Continue?", "Kestrava", MB_YESNO | MB_ICONQUESTION), IDYES);
    EXPECT_EQ(MessageBox(kNoWindow, "Done.", "Kestrava", MB_OK), IDOK);
    GetMessageBox().ShowAsync(kNoWindow, "Later", "Error", MB_ICONERROR);
    const auto boxes = box.Boxes();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].text, "Continue?");
    EXPECT_EQ(boxes[0].type, MB_YESNO | MB_ICONQUESTION);
    EXPECT_TRUE(boxes[2].async);
    EXPECT_EQ(boxes[2].caption, "Error");
}

// The Qt box: Enter presses the second button when asked (MB_DEFBUTTON2), else the first.
TEST_F(GuiServicesTest, MessageBoxDefaultButtonIsTheSecondOnlyWhenAsked) {
    struct Case {
        uint32_t type;
        QMessageBox::StandardButton expected;
    };
    const Case cases[] = {{MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2, QMessageBox::No},
                          {MB_OKCANCEL | MB_DEFBUTTON2, QMessageBox::Cancel},
                          {MB_YESNO | MB_ICONQUESTION, QMessageBox::Yes}};
    for (const Case& c : cases) {
        // The asynchronous form is used because a blocking box would keep this thread from looking
        // at its buttons.
        GetMessageBox().ShowAsync(kNoWindow, "Delete it?", "Kestrava", c.type);
        QMessageBox* shown = nullptr;
        // The box appears some time after the call, so the GUI thread is asked again up to 500
        // times, stopping at the first box found.
        for (int i = 0; i < 500 && !shown; ++i)
            OnGui([&] { shown = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); });
        ASSERT_NE(shown, nullptr) << c.type;
        OnGui([&] {
            // Without a choice Qt's own (the first, accepting button) stays.
            QPushButton* chosen = shown->defaultButton();
            if (!chosen) {
                for (QAbstractButton* button : shown->buttons())
                    if (auto* push = qobject_cast<QPushButton*>(button); push && push->isDefault()) chosen = push;
            }
            EXPECT_EQ(chosen, shown->button(c.expected)) << c.type;
            // Closes the box, so that the next case does not find this one as the active modal
            // widget.
            shown->done(0);
        });
        OnGui([] {});
    }
}

TEST_F(GuiServicesTest, DpiPercentageFromTheScreen) {
    // Halves round away from zero: 11 * 150 / 100 is 16.5 and gives 17, -16.5 gives -17, and 5 * 3
    // / 2 gives 8. A divisor of zero answers -1.
    const struct {
        int a, b, c, expected;
    } cases[] = {{96, 100, 96, 100}, {144, 100, 96, 150}, {120, 100, 96, 125}, {11, 150, 100, 17},
                 {-11, 150, 100, -17}, {5, 3, 2, 8}, {1, 1, 0, -1}};
    for (const auto& c : cases) EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << "*" << c.b << "/" << c.c;
    EXPECT_EQ(ComputeDpiScale(), 100);  // the offscreen screen has 96 DPI
    EXPECT_STREQ(getenv("QT_ENABLE_HIGHDPI_SCALING"), "0");
}

// Runs last in this program: it stops the GUI thread.
TEST(GuiThreadStopTest, StoppingEndsRunningLoopsAndFreesEveryPayload) {
    ASSERT_TRUE(StartGuiThread());
    // Counts its own destruction. The counter is atomic because the payload may be freed on a
    // different thread from the one that reads it.
    struct Counted {
        explicit Counted(std::atomic<int>& c) : freed(c) {}
        ~Counted() { ++freed; }
        std::atomic<int>& freed;
    };
    std::atomic<int> freed{0};
    RecordingTarget target;
    WindowHandle window = kNoWindow;
    int loopResult = -1;
    OnGui([&] { window = CreateWindow({kNoWindow, WS_POPUP, {0, 0, 10, 10}, "", 0, &target}); });
    // The GUI thread sits in a modal loop; a message with a payload waits behind a long call.
    PostToGuiThread([&] { loopResult = RunMessageLoop(); });
    // Keeps the loop busy for 50 ms, so the message posted next is still queued when the stop is
    // asked for.
    PostToGuiThread([] { std::this_thread::sleep_for(std::chrono::milliseconds(50)); });
    ASSERT_TRUE(PostMessageOwned(window, WM_APP, 0, std::make_unique<Counted>(freed)));
    EXPECT_TRUE(StopGuiThread(5000));
    EXPECT_FALSE(IsGuiThreadRunning());
    // The value changes from -1 to 0 only if RunMessageLoop returned, so the loop was ended and
    // not abandoned.
    EXPECT_EQ(loopResult, 0);
    // Exactly one: 0 would be a leaked payload and 2 a double free.
    EXPECT_EQ(freed.load(), 1);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_FALSE(PostMessage(window, WM_APP, 0, 0));
    // The window system can come back.
    ASSERT_TRUE(StartGuiThread());
    EXPECT_TRUE(StopGuiThread(5000));
}

}  // namespace
