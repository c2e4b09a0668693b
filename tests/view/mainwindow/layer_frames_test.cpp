// The layer frames as windows over a 960 x 540 scene preview, offscreen, under a stand-in main
// window that owns the frames, answers their requests and keeps what they post: the media bar
// (none on a webcam's frame, times, buttons, seeking), drags and the restore after a drop outside,
// right clicks, wheel notches, the text frame's toolbar and in-place editor, and the notifier
// frame, at 100 % and 150 %.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "base/protocol/codes.h"
#include "base/protocol/private_messages.h"
#include "platform/ui/control_messages.h"
#include "tests/platform/ui/ui_test_support.h"
#include "tests/tools/dpi_override.h"
#include "tests/tools/fake_core.h"
#include "tests/tools/ui_input.h"
#include "tests/tools/wait_for.h"
#include "view/drop_down.h"
#include "view/mainwindow/canvas_panel.h"
#include "view/mainwindow/frame_window.h"
#include "view/mainwindow/layer_row_ids.h"
#include "view/mainwindow/notify_frame.h"
#include "view/mainwindow/text_frame_window.h"
#include "view/view.h"

namespace {

namespace pui = platform::ui;
namespace f = ui::frame;
using namespace kestrava;
using namespace ui;  // the private messages
using kvtest::OnGui;
using ui::LParam;
using ui::LResult;
using ui::WindowHandle;
using ui::WParam;

// One private message as it arrived. The raw lParam often points at a structure of the sender, so
// after the call only packed values may be read from it. The geometry is therefore a copy.
struct Seen {
    uint32_t message;
    LParam lParam;
    std::optional<ui::FrameGeometry> geometry;  // of WM_FRAME_MOVED and WM_FRAME_RESIZED
};

// The main window and the frames' owner in one: a 960 x 540 preview at (20, 20), the answers a
// layer row would give, and every private message it gets.
class StandInMain : public ui::CWindow {
public:
    // Runs on the GUI thread through the main window factory. The main window comes first because
    // the preview needs its handle as parent. A failed creation returns false.
    bool Build() {
        const ui::Bounds bounds{0, 0, 1000, 600};
        if (!Create(pui::kNoWindow, "Static", pui::WS_POPUP | pui::WS_VISIBLE, &bounds, "main", 0)) return false;
        const ui::Bounds box{20, 20, 960, 540};
        if (!preview.Create(window_, "Static", pui::WS_CHILD | pui::SS_NOTIFY, &box, "Scene Preview", 0)) return false;
        preview.Show(true);
        return true;
    }
    // Runs on the GUI thread. It answers the frame's questions by writing through the pointer in
    // lParam, or takes the new time from it, and then records the message whether or not it had a
    // case of its own.
    LResult OnMessage(WindowHandle, uint32_t message, WParam, LParam lParam) override {
        if (message < pui::WM_APP) return 0;  // closing and the rest as usual
        switch (message) {
        case WM_FRAME_GET_MEDIA_TIME:
            *reinterpret_cast<ui::FrameMediaTime*>(lParam) = time;
            break;
        case WM_FRAME_SET_MEDIA_TIME: time = *reinterpret_cast<ui::FrameMediaTime*>(lParam); break;
        case WM_FRAME_GET_PLAY_FLAGS: *reinterpret_cast<ui::FramePlayFlags*>(lParam) = flags; break;
        case WM_FRAME_GET_TEXT: *reinterpret_cast<std::string*>(lParam) = text; break;
        case WM_FRAME_GET_TEXT_FORMAT: *reinterpret_cast<TextFormat*>(lParam) = format; break;
        default: break;
        }
        // The geometry is copied while the call lasts, because the test looks at it long after the
        // frame's own structure may have changed or gone.
        Seen seen{message, lParam, std::nullopt};
        if (message == WM_FRAME_MOVED || message == WM_FRAME_RESIZED)
            seen.geometry = *reinterpret_cast<const ui::FrameGeometry*>(lParam);
        // The tests empty the list from their own thread while messages arrive here, so both sides
        // take the lock.
        std::lock_guard<std::mutex> guard(lock);
        this->seen.push_back(seen);
        // Everything recorded is answered with 1, except the visibility question, whose answer the
        // text frame keeps so that it can put the layer back after editing.
        return message == WM_FRAME_IS_LAYER_VISIBLE ? (visible ? 1 : 0) : 1;
    }
    void OnCommand(WindowHandle, int id, WindowHandle, int notifyCode) override {
        std::lock_guard<std::mutex> guard(lock);
        commands.emplace_back(id, notifyCode);
    }
    // Hands over all messages since the last call and empties the list, so each check sees only
    // what followed the previous one. The queue is flushed before locking: handling a message
    // takes the same lock, and waiting for the GUI thread with the lock held could block both
    // threads.
    std::vector<Seen> Take() {
        kvtest::FlushGuiQueue();
        std::lock_guard<std::mutex> guard(lock);
        std::vector<Seen> taken;
        taken.swap(seen);
        return taken;
    }

    ui::CWindow preview;
    // The state from here to visible is read and written by OnMessage without the lock, so tests
    // touch it only inside OnGui.
    ui::FrameMediaTime time;
    ui::FramePlayFlags flags{0, 1, 1};
    std::string text = "Hello";
    TextFormat format;
    bool visible = true;
    // Guards seen and commands.
    std::mutex lock;
    std::vector<Seen> seen;
    std::vector<std::pair<int, int>> commands;
};

size_t Count(const std::vector<Seen>& seen, uint32_t message) {
    size_t n = 0;
    for (const Seen& s : seen) n += s.message == message;
    return n;
}

// The newest message of the kind, or null if there is none. The pointer leads into the given
// vector, so the vector must be a named one that outlives it.
const Seen* Last(const std::vector<Seen>& seen, uint32_t message) {
    for (auto it = seen.rbegin(); it != seen.rend(); ++it)
        if (it->message == message) return &*it;
    return nullptr;
}

// Integer halves, so an odd size rounds down: x 10 and width 25 give 22.
pui::Point Centre(const ui::Bounds& b) { return {b.x + b.width / 2, b.y + b.height / 2}; }

// Each test runs with the screen scale in percent as its parameter. The fixture starts a real GUI
// thread with StandInMain as the main window, and every touch of a window goes through OnGui to
// that thread.
class LayerFramesTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        ui::g_view = &view_;
        // The start reads the screen's scale first; the windows are made at the test's.
        view_.SetMainWindowFactory({[scale = GetParam()] {
                                        ui::g_dpiScale = scale;
                                        return std::make_unique<StandInMain>();
                                    },
                                    [](ui::CWindow& window) { return static_cast<StandInMain&>(window).Build(); }});
        // The preview shows the canvas at half size, so a canvas point is the preview point
        // divided by 0.5, that is, doubled. The tests of click points count on this factor.
        core_.OnCommand<std::array<double, 2>>(CMD_GET_PREVIEW_SCALE, [](std::array<double, 2>& scale) {
            scale = {0.5, 0.5};
            return 1;
        });
        ASSERT_TRUE(view_.StartUiThread());
        bool shown = false;
        // The thread start does not promise a visible window yet. Each round is a trip to the GUI
        // thread, and the loop gives up after 300 of them.
        for (int i = 0; i < 300 && !shown; ++i)
            pui::RunOnGuiThread([&] { shown = pui::IsWindowVisible(view_.GetMainWindowHandle()); });
        ASSERT_TRUE(shown);
    }
    void TearDown() override {
        // The frame is a window of the GUI thread, so it is destroyed there, while its parent
        // preview and its owner still exist and before the thread ends.
        OnGui([&] { frame_.reset(); });
        view_.StopUiThread();
        ui::g_view = nullptr;
    }
    StandInMain& Main() { return static_cast<StandInMain&>(*view_.GetMainWindow()); }
    WindowHandle Preview() { return Main().preview.Handle(); }

    // A frame of the kind over the layer rectangle (preview pixels), shown, owned by the main.
    template <class Frame>
    Frame& Make(const ui::WindowRect& layer, bool media = false) {
        // Frame_ owns the frame and the caller gets a plain reference. That reference ends with
        // the next Make, which replaces the frame.
        Frame* made = nullptr;
        OnGui([&] {
            auto frame = std::make_unique<Frame>();
            // Set before the frame is shown, since showing is what makes a frame with media
            // controls ask for its state.
            frame->SetMediaControls(media);
            EXPECT_TRUE(frame->CreateFrame(Preview(), Main().Handle(), layer));
            frame->Show(true);
            made = frame.get();
            // Destroys the frame made before, here on the GUI thread.
            frame_ = std::move(frame);
        });
        // Empties the list as well, so that a test's own Take starts after the messages of
        // creation and showing.
        madeSeen_ = Main().Take();
        return *made;
    }
    // The whole frame window in preview pixels, as edges instead of sizes. It is larger than the
    // layer rectangle, for the margin lies outside the layer.
    ui::WindowRect WindowOf(const ui::CFrameBase& frame) {
        ui::Bounds b;
        OnGui([&] { b = frame.GetBoundsInParent(); });
        return {b.x, b.y, b.x + b.width, b.y + b.height};
    }
    // A press at a frame client point (on the helper, as the user's press lands), then moves
    // with the button held to preview points, then the release at the last one. The frame holds
    // the mouse meanwhile, so they go to it in its client coordinates as the capture sends them.
    void Drag(const ui::CFrameBase& frame, pui::Point press, const std::vector<pui::Point>& previewPoints) {
        OnGui([&] { kvtest::MousePress(frame.Helper().Handle(), press); });
        const auto inFrame = [&](pui::Point at) {
            // The place is read anew for each point because the frame moves during the drag. With
            // the window at x 70, preview x 300 is client x 230; once the window is at 100, the
            // same point is client x 200.
            const ui::Bounds b = frame.GetBoundsInParent();
            return pui::Point{at.x - b.x, at.y - b.y};
        };
        for (const pui::Point at : previewPoints) OnGui([&] { kvtest::MouseDrag(frame.Handle(), inFrame(at)); });
        OnGui([&] {
            // Without points this is a plain click, and the release goes to the helper like the
            // press.
            if (previewPoints.empty())
                kvtest::MouseRelease(frame.Helper().Handle(), press);
            else
                kvtest::MouseRelease(frame.Handle(), inFrame(previewPoints.back()));
        });
    }

    // The order of the members matters: the scale override is in force before the view is built
    // and until after it is gone, and core_ needs a view_ that already exists.
    kvtest::DpiOverride dpi_{GetParam()};
    ui::CView view_;
    kvtest::FakeCore core_{view_};
    std::unique_ptr<ui::CFrameBase> frame_;
    std::vector<Seen> madeSeen_;  // what the last frame made asked and posted while shown
};

TEST_P(LayerFramesTest, AWebcamFrameHasNoMediaBarAndAPressWhereItWouldBeStartsAMove) {
    auto& frame = Make<ui::CFrameWindow>({100, 100, 600, 400});
    EXPECT_EQ(Count(madeSeen_, WM_FRAME_GET_PLAY_FLAGS), 0u) << "no media state is asked for";
    // The layout still names a place for the play button although this frame has no bar, which
    // gives the test its point to press.
    const f::MediaFrameLayout layout = frame.Layout();
    // Press and release are separate calls so that the zone can be read while the button is down.
    OnGui([&] { kvtest::MousePress(frame.Helper().Handle(), Centre(layout.play)); });
    EXPECT_EQ(frame.Zone(), f::kZoneMove);
    OnGui([&] { kvtest::MouseRelease(frame.Helper().Handle(), Centre(layout.play)); });
    const std::vector<Seen> seen = Main().Take();
    EXPECT_EQ(Count(seen, WM_FRAME_TOGGLE_PAUSE), 0u);
    EXPECT_EQ(Count(seen, WM_FRAME_GET_PLAY_FLAGS), 0u) << "no media state is asked for";
    // The click without movement names the canvas point under it (scale 0.5).
    const Seen* click = Last(seen, WM_PREVIEW_CLICK);
    ASSERT_NE(click, nullptr);
    const ui::WindowRect at = WindowOf(frame);
    // Window place plus client point is the preview point, doubled for the canvas. With the window
    // at x 90 and a click at client x 250, the message carries (90 + 250) * 2 = 680.
    EXPECT_EQ(pui::GetXParam(click->lParam), (at.left + Centre(layout.play).x) * 2);
    EXPECT_EQ(pui::GetYParam(click->lParam), (at.top + Centre(layout.play).y) * 2);
}

TEST_P(LayerFramesTest, AVideoFrameShowsItsTimesAndItsButtonsReachTheOwner) {
    // Duration, then position, in milliseconds: 3725 s are 1 h 2 min 5 s, and 62 s are 1 min 2 s.
    // They are set before Make because the frame reads them when it is shown.
    OnGui([&] { Main().time = {3725000, 62000}; });
    auto& frame = Make<ui::CFrameWindow>({100, 100, 700, 450}, true);
    EXPECT_EQ(Count(madeSeen_, WM_FRAME_GET_PLAY_FLAGS), 1u) << "showing refreshes the media state";
    EXPECT_EQ(frame.DurationText(), "01:02:05");
    EXPECT_EQ(frame.PositionText(), "00:01:02");
    const f::MediaFrameLayout layout = frame.Layout();
    // The played part is cut to whole pixels: a track 400 wide gives 400 * 0.01664 = 6.66, so 6.
    // The float steps are spelled out so that both sides round alike.
    EXPECT_EQ(layout.progress.width, static_cast<int>(static_cast<float>(layout.track.width) * (62000.0f / 3725000.0f)));
    OnGui([&] { kvtest::MouseClick(frame.Helper().Handle(), Centre(layout.play)); });
    OnGui([&] { kvtest::MouseClick(frame.Helper().Handle(), Centre(layout.loop)); });
    // The seek track's middle over the bar's full height.
    OnGui([&] {
        // One pixel below the bar's top edge, to show that a seek does not need a hit on the
        // track's own height.
        kvtest::MouseClick(frame.Helper().Handle(), {layout.track.x + layout.track.width / 2, layout.bar.y + 1});
    });
    const std::vector<Seen> seen = Main().Take();
    EXPECT_EQ(Count(seen, WM_FRAME_TOGGLE_PAUSE), 1u);
    EXPECT_EQ(Count(seen, WM_FRAME_TOGGLE_LOOP), 1u);
    EXPECT_EQ(Count(seen, WM_FRAME_SET_MEDIA_TIME), 1u);
    uint32_t position = 0;
    OnGui([&] { position = Main().time.position; });
    // A click can only hit a whole pixel, so the result may be off by one pixel's worth of time,
    // plus 1 ms for rounding. On a track 400 wide a pixel is worth about 9313 ms.
    EXPECT_NEAR(static_cast<double>(position), 3725000.0 / 2, 3725000.0 / layout.track.width + 1);
    EXPECT_EQ(frame.Zone(), f::kZoneNone);
}

// The main window's time is left at its default here. With no duration there is no ratio of
// position to duration, and the played part has to come out as 0.
TEST_P(LayerFramesTest, WithoutADurationTheTimesAreZero) {
    auto& frame = Make<ui::CFrameWindow>({100, 100, 700, 450}, true);
    OnGui([&] { frame.RefreshMedia(); });
    EXPECT_EQ(frame.DurationText(), "00:00:00");
    EXPECT_EQ(frame.Layout().progress.width, 0);
}

TEST_P(LayerFramesTest, AMoveReportsTheNewPlaceAndADropOutsidePutsTheFrameBack) {
    auto& frame = Make<ui::CFrameWindow>({100, 100, 400, 300});
    const ui::WindowRect start = WindowOf(frame);
    const pui::Point inside{150, 100};  // frame client point in the move zone
    // The same point in preview pixels. Drag takes its press in client coordinates but its moves
    // in preview coordinates.
    const pui::Point pressed{start.left + inside.x, start.top + inside.y};
    // A move of (30, 20).
    Drag(frame, inside, {{pressed.x + 30, pressed.y + 20}});
    std::vector<Seen> seen = Main().Take();
    const Seen* moved = Last(seen, WM_FRAME_MOVED);
    ASSERT_NE(moved, nullptr);
    // The message carries the layer's rectangle, not the window's: 100 + 30 and 100 + 20, with the
    // width still 400 - 100.
    EXPECT_EQ(moved->geometry->x, 130);
    EXPECT_EQ(moved->geometry->y, 120);
    EXPECT_EQ(moved->geometry->width, 300);
    EXPECT_EQ(Count(seen, WM_PREVIEW_CLICK), 0u) << "a drag is no click";
    // Dropped wholly outside the preview: back where this drag started, and that is reported.
    const ui::WindowRect before = WindowOf(frame);
    // The first point takes the layer to x -70, still partly inside the preview; only the second
    // leaves it altogether. The frame must return to 130, 120, where this drag began, and not to
    // the 100, 100 of the first one or to the point between.
    Drag(frame, inside, {{before.left + inside.x - 200, before.top + inside.y}, {-3000, -3000}});
    EXPECT_EQ(WindowOf(frame), before);
    seen = Main().Take();
    ASSERT_FALSE(seen.empty());
    // The report of the restored place has to come last, or the owner would keep the layer at the
    // dropped position.
    EXPECT_EQ(seen.back().message, WM_FRAME_MOVED);
    EXPECT_EQ(seen.back().geometry->x, 130);
    EXPECT_EQ(seen.back().geometry->y, 120);
}

TEST_P(LayerFramesTest, AFrameLeftSnappedStaysSnappedAtTheStartOfTheNextDrag) {
    auto& frame = Make<ui::CFrameWindow>({40, 100, 340, 300});
    const int m = frame.Sizes().margin;
    // Snapped to the preview's left edge and dropped there.
    const ui::WindowRect start = WindowOf(frame);
    // The layer would land at x 40 - 30 = 10, near enough to the preview's edge to be pulled to 0.
    // Window left plus margin is the layer's left edge.
    Drag(frame, {100, 100}, {{start.left + 100 - 30, start.top + 100}});
    ASSERT_EQ(WindowOf(frame).left + m, 0);
    // The next drag starts 150 pixels further right and moves 2 pixels: the edge stays.
    const ui::WindowRect snapped = WindowOf(frame);
    // Moved by 2, the layer would be at x 2, still within reach of the edge. The press is at 250
    // instead of 100 so that a press point left over from the first drag would show: the move
    // would then count as 152 and tear the frame off.
    Drag(frame, {250, 100}, {{snapped.left + 252, snapped.top + 100}});
    EXPECT_EQ(WindowOf(frame).left + m, 0);
}

TEST_P(LayerFramesTest, ACornerDroppedOutsideIsPutBackAndReportedAsAResize) {
    // A layer at the preview's left edge: its bottom-right corner pulled far left leaves the frame
    // at its minimum, wholly left of the preview shrunk by twice the handle.
    auto& frame = Make<ui::CFrameWindow>({2, 100, 300, 300});
    const ui::WindowRect start = WindowOf(frame);
    // Index 2 is the bottom-right corner handle.
    const pui::Point corner = Centre(frame.Layout().corners[2]);
    Drag(frame, corner, {{start.left + corner.x - 3000, start.top + corner.y}});
    EXPECT_EQ(WindowOf(frame), start);
    const std::vector<Seen> seen = Main().Take();
    ASSERT_FALSE(seen.empty());
    // The restore is reported under the kind of drag that was undone, so a resize comes back as a
    // resize with the starting 298 x 200.
    EXPECT_EQ(seen.back().message, WM_FRAME_RESIZED);
    EXPECT_EQ(seen.back().geometry->x, 2);
    EXPECT_EQ(seen.back().geometry->width, 298);
    EXPECT_EQ(seen.back().geometry->height, 200);
}

TEST_P(LayerFramesTest, ACornerResizeStopsAtTheMinimumAndCutsTheRadii) {
    auto& frame = Make<ui::CFrameWindow>({100, 100, 400, 300});
    // Radii of 60 on every corner through the top-left radius handle.
    const ui::Bounds radius = frame.Layout().radii[0];
    // An arc of radius r crosses the corner's diagonal at r * (√2 - 1) / √2 from either edge, and
    // the handle follows that crossing. For 60 this is 60 / 3.414 = 17.57, cut to 17 pixels.
    const int k100 = static_cast<int>(60 / (1.414213562373095 / 0.4142135623730949));
    Drag(frame, Centre(radius), {{WindowOf(frame).left + frame.Sizes().radiusHandle + k100 + 1, 200}});
    // Dragging one radius handle sets the other corners too; the first and the last stand for all
    // four.
    EXPECT_EQ(frame.Geometry().radii[0], frame.Geometry().radii[3]);
    const uint32_t set = frame.Geometry().radii[0];
    // Whole pixels make the radius coarse: 17 pixels mean about 58 and 16 only about 54.6, so the
    // test asks for a lower bound instead of exactly 60.
    EXPECT_GE(set, 55u);
    // The bottom-right corner to 80 x 80 inner: every radius is cut to 40.
    const ui::WindowRect start = WindowOf(frame);
    const pui::Point corner = Centre(frame.Layout().corners[2]);
    const pui::Point pressed{start.left + corner.x, start.top + corner.y};
    // The layer is 300 x 200, so 220 and 120 less leave 80 x 80. A radius can be at most half the
    // shorter side, which is 40.
    Drag(frame, corner, {{pressed.x - 220, pressed.y - 120}});
    const ui::FrameGeometry g = frame.Geometry();
    EXPECT_EQ(g.width, 80);
    EXPECT_EQ(g.height, 80);
    EXPECT_EQ(g.radii, (CornerRadii{40, 40, 40, 40}));
    // Further than the minimum: the frame window stays at twice the handle.
    const ui::WindowRect now = WindowOf(frame);
    // The corner has moved with the last resize, so its place is taken from the layout again.
    const pui::Point again = Centre(frame.Layout().corners[2]);
    Drag(frame, again, {{now.left + again.x - 500, now.top + again.y - 500}});
    const ui::WindowRect least = WindowOf(frame);
    EXPECT_EQ(least.right - least.left, 2 * frame.Sizes().handle);
    EXPECT_EQ(least.bottom - least.top, 2 * frame.Sizes().handle);
    // Only the dragged edges give way at the minimum. The left edge must not be pushed along.
    EXPECT_EQ(least.left, now.left);
}

TEST_P(LayerFramesTest, ARightClickNamesTheCanvasPointWithoutAPress) {
    auto& frame = Make<ui::CFrameWindow>({100, 100, 400, 300});
    // Only a release is sent: the right click is acted on when the button comes up, at the point
    // of that release.
    OnGui([&] { kvtest::MouseRelease(frame.Helper().Handle(), {50, 40}, kvtest::Mouse::kRight); });
    const std::vector<Seen> seen = Main().Take();
    const Seen* right = Last(seen, WM_PREVIEW_RIGHT_CLICK);
    ASSERT_NE(right, nullptr);
    const ui::WindowRect at = WindowOf(frame);
    EXPECT_EQ(pui::GetXParam(right->lParam), (at.left + 50) * 2);
    EXPECT_EQ(pui::GetYParam(right->lParam), (at.top + 40) * 2);
    EXPECT_EQ(Count(seen, WM_PREVIEW_CLICK), 0u);
}

TEST_P(LayerFramesTest, NoCanvasPointWithoutAScale) {
    // Takes the place of the fixture's answer. A scale of 0 cannot be divided by, so no canvas
    // point exists.
    core_.OnCommand<std::array<double, 2>>(CMD_GET_PREVIEW_SCALE, [](std::array<double, 2>& scale) {
        scale = {0.0, 0.0};
        return 1;
    });
    auto& frame = Make<ui::CFrameWindow>({100, 100, 400, 300});
    OnGui([&] { kvtest::MouseRelease(frame.Helper().Handle(), {50, 40}, kvtest::Mouse::kRight); });
    // Together with the right click above and the move below, this tries each of the three
    // messages that carry a canvas point.
    OnGui([&] { kvtest::MouseClick(frame.Helper().Handle(), {150, 100}); });
    OnGui([&] { kvtest::MouseMove(frame.Helper().Handle(), {160, 100}); });
    const std::vector<Seen> seen = Main().Take();
    EXPECT_EQ(Count(seen, WM_PREVIEW_RIGHT_CLICK) + Count(seen, WM_PREVIEW_CLICK) + Count(seen, WM_PREVIEW_HOVER), 0u);
}

TEST_P(LayerFramesTest, WheelNotchesOfAnotherGestureWithinTheQuietTimeAreSwallowed) {
    auto& frame = Make<ui::CFrameWindow>({100, 100, 400, 300});
    const auto notch = [&](int delta, WParam keys) {
        OnGui([&] {
            // The keys go in the low word and the turn in the high word. The cast keeps the sign
            // bits: -120 becomes 0xFF88, which reads as -120 again when taken as a signed word.
            pui::SendMessage(frame.Helper().Handle(), pui::WM_MOUSEWHEEL,
                             pui::MakeWParam(static_cast<uint32_t>(keys), static_cast<uint16_t>(delta)), 0);
        });
    };
    notch(120, 0);
    notch(-120, 0);
    notch(120, pui::MK_CONTROL);
    notch(120, 0);  // the first gesture again
    std::vector<Seen> seen = Main().Take();
    std::vector<LParam> scrolls;
    for (const Seen& s : seen)
        if (s.message == WM_FRAME_SCROLL) scrolls.push_back(s.lParam);
    // Only the first and the fourth notch get through, each as 3 for a turn of 120. The second
    // differs in direction and the third in its key, so both count as other gestures.
    EXPECT_EQ(scrolls, (std::vector<LParam>{3, 3}));
    // After the quiet time the other way counts.
    ASSERT_TRUE(kvtest::WaitUntil([&] {
        // Every try sends one more notch and empties the list, so the count belongs to that try
        // alone. Tries that fall within the quiet time yield 0 and the wait goes on.
        notch(-120, 0);
        return Count(Main().Take(), WM_FRAME_SCROLL) == 1;
    }));
}

TEST_P(LayerFramesTest, AClickOnATextFrameOpensTheEditorOverTheHiddenLayerAndHidingEndsIt) {
    // Both starting states are needed: a layer that was hidden before editing must not appear when
    // editing ends.
    for (const bool visibleBefore : {true, false}) {
        OnGui([&] { Main().visible = visibleBefore; });
        auto& frame = Make<ui::CTextFrameWindow>({100, 150, 500, 300});
        const f::ToolbarFrameLayout layout = frame.Layout();
        OnGui([&] { kvtest::MouseClick(frame.Helper().Handle(), Centre(layout.inner)); });
        std::vector<Seen> seen = Main().Take();
        const Seen* hide = Last(seen, WM_FRAME_HIDE_LAYER);
        ASSERT_NE(hide, nullptr);
        // 1 asks the owner to hide the layer, so that its text does not show behind the editor.
        EXPECT_EQ(hide->lParam, 1);
        EXPECT_EQ(Count(seen, WM_PREVIEW_CLICK), 0u);
        bool editorShown = false;
        LResult selection = 0;
        ui::Bounds editor;
        OnGui([&] {
            editorShown = pui::IsWindowVisible(frame.Editor().Handle());
            selection = pui::SendMessage(frame.Editor().Handle(), pui::EM_GETSEL, 0, 0);
            editor = frame.Editor().GetBoundsInParent();
        });
        EXPECT_TRUE(editorShown);
        EXPECT_EQ(frame.EditorText(), "Hello");
        // EM_GETSEL returns the start in the low word and the end in the high word; Hello has 5
        // characters.
        EXPECT_EQ(selection, pui::MakeLParam(0, 5)) << "all the text selected";
        // The editor stands 2 pixels inside the layer on every side, hence 4 less in width and
        // height.
        EXPECT_EQ(editor, (ui::Bounds{layout.inner.x + 2, layout.inner.y + 2, layout.inner.width - 4,
                                      layout.inner.height - 4}));
        // Hidden while editing: the editor goes and the layer's visibility from before returns.
        OnGui([&] { frame.Show(false); });
        seen = Main().Take();
        hide = Last(seen, WM_FRAME_HIDE_LAYER);
        ASSERT_NE(hide, nullptr) << visibleBefore;
        // The parameter says hide, so it is the opposite of the earlier visibility: 0 shows the
        // layer again, 1 leaves it hidden.
        EXPECT_EQ(hide->lParam, visibleBefore ? 0 : 1);
        OnGui([&] { editorShown = pui::IsWindowVisible(frame.Editor().Handle()); });
        EXPECT_FALSE(editorShown);
        // Hiding the frame has used up the remembered visibility, which is why the second
        // Show(false) below has nothing to report.
        EXPECT_EQ(frame.TakeHiddenForEditing(), std::nullopt);
        // Hiding again reports nothing more.
        OnGui([&] { frame.Show(false); });
        EXPECT_EQ(Count(Main().Take(), WM_FRAME_HIDE_LAYER), 0u);
    }
}

TEST_P(LayerFramesTest, TheEditorsEndsGoToTheOwnerAndTheLayerStateIsTakenOnce) {
    auto& frame = Make<ui::CTextFrameWindow>({100, 150, 500, 300});
    OnGui([&] { kvtest::MouseClick(frame.Helper().Handle(), Centre(frame.Layout().inner)); });
    // Called only to let the messages of the click run through before the key is sent.
    Main().Take();
    OnGui([&] {
        // Keys go to the window with the focus, so the editor gets it first.
        kvtest::FocusWindow(frame.Editor().Handle());
        kvtest::KeyClick(Qt::Key_Escape, "\x1b");
    });
    std::vector<std::pair<int, int>> commands;
    // OnCommand fills this list on the GUI thread, so copying it there needs no lock.
    OnGui([&] { commands = Main().commands; });
    EXPECT_NE(std::find(commands.begin(), commands.end(), std::make_pair(kCmdTextEditor, kTextEditEscape)),
              commands.end());
    EXPECT_EQ(frame.TakeHiddenForEditing(), std::optional<bool>(true));
    EXPECT_EQ(frame.TakeHiddenForEditing(), std::nullopt);
}

TEST_P(LayerFramesTest, ResizingATextFrameMovesItsEditorWithTheLayer) {
    auto& frame = Make<ui::CTextFrameWindow>({100, 150, 500, 300});
    OnGui([&] { kvtest::MouseClick(frame.Helper().Handle(), Centre(frame.Layout().inner)); });
    const ui::WindowRect start = WindowOf(frame);
    const pui::Point corner = Centre(frame.Layout().corners[2]);
    Drag(frame, corner, {{start.left + corner.x + 40, start.top + corner.y + 30}});
    // Read after the drag, since the editor is compared with the new inner rectangle. The layer
    // grows from 400 x 150 by 40 and 30.
    const f::ToolbarFrameLayout layout = frame.Layout();
    EXPECT_EQ(frame.Geometry().width, 440);
    EXPECT_EQ(frame.Geometry().height, 180);
    ui::Bounds editor;
    OnGui([&] { editor = frame.Editor().GetBoundsInParent(); });
    EXPECT_EQ(editor,
              (ui::Bounds{layout.inner.x + 2, layout.inner.y + 2, layout.inner.width - 4, layout.inner.height - 4}));
}

TEST_P(LayerFramesTest, TheToolbarShowsTheLayersLookWithTheSizeAtTheScreensScale) {
    auto& frame = Make<ui::CTextFrameWindow>({100, 150, 700, 300});
    TextFormat format;
    format.size = 36;
    format.flags = 0x1 | 0x4;  // bold, underline
    format.align = 2;
    OnGui([&] { frame.UpdateToolbar(format); });
    std::string size;
    std::vector<std::pair<int, bool>> checked;
    size_t sizeEntries = 0;
    OnGui([&] {
        // The controls are read on the GUI thread and the values kept, so that the checks can run
        // on the test's thread.
        for (const auto& control : frame.Toolbar().Controls()) {
            if (control->CommandId() == kCmdTextSizeBox) size = pui::GetWindowText(control->Handle());
            if (control->CommandId() == kCmdTextSizeBox)
                sizeEntries = static_cast<ui::CDropList*>(control.get())->Items().size();
            checked.emplace_back(control->CommandId(), control->IsChecked());
        }
    });
    // The format's size is in scaled pixels and the box shows it at 100 %: 36 * 100 / 150 = 24.
    EXPECT_EQ(size, GetParam() == 150 ? "24" : "36");
    EXPECT_EQ(sizeEntries, 33u);
    const auto isChecked = [&](int id) {
        for (const auto& [control, on] : checked)
            if (control == id) return on;
        return false;
    };
    EXPECT_TRUE(isChecked(kCmdTextBold));
    EXPECT_TRUE(isChecked(kCmdTextUnderline));
    EXPECT_TRUE(isChecked(kCmdTextAlignRight));
    EXPECT_FALSE(isChecked(kCmdTextItalic));
    EXPECT_FALSE(isChecked(kCmdTextAlignLeft));
    EXPECT_FALSE(isChecked(kCmdTextAlignCentre));
    // Its frame window keeps the layer rectangle asked for, the bar above it.
    EXPECT_EQ(frame.Geometry().x, 100);
    EXPECT_EQ(frame.Geometry().y, 150);
    EXPECT_EQ(frame.Geometry().width, 600);
    EXPECT_EQ(frame.Geometry().height, 150);
}

TEST_P(LayerFramesTest, TheNotifierFrameKeepsItsMinimumHeightAndAClickChangesNothing) {
    auto& frame = Make<ui::CNotifyFrame>({200, 200, 600, 400});
    std::vector<int> buttons;
    OnGui([&] {
        for (const auto& control : frame.Toolbar().Controls()) buttons.push_back(control->CommandId());
    });
    // The order counts too, since the buttons are compared in the toolbar's own order.
    EXPECT_EQ(buttons, (std::vector<int>{ui::kCmdNotifierSettings, ui::kCmdNotifierImage, ui::kCmdCloseNotifier}));
    const ui::WindowRect start = WindowOf(frame);
    OnGui([&] { kvtest::MouseClick(frame.Helper().Handle(), Centre(frame.Layout().inner)); });
    EXPECT_EQ(WindowOf(frame), start);
    std::vector<Seen> seen = Main().Take();
    EXPECT_EQ(Count(seen, WM_FRAME_MOVED) + Count(seen, WM_FRAME_RESIZED) + Count(seen, WM_PREVIEW_CLICK) +
                  Count(seen, WM_FRAME_HIDE_LAYER),
              0u);
    // The bottom-right corner pulled far up: the frame keeps bar, gap and two handles.
    const pui::Point corner = Centre(frame.Layout().corners[2]);
    // The layer is only 200 high, so pulling up by 400 passes the minimum and the frame has to
    // stop there.
    Drag(frame, corner, {{start.left + corner.x, start.top + corner.y - 400}});
    const ui::WindowRect least = WindowOf(frame);
    const f::FrameSizes s = frame.Sizes();
    EXPECT_EQ(least.bottom - least.top, s.bar + s.gap + 2 * s.handle);
    // The top edge stays, so the minimum is kept by holding back the bottom edge.
    EXPECT_EQ(least.top, start.top);
    seen = Main().Take();
    ASSERT_NE(Last(seen, WM_FRAME_RESIZED), nullptr);
    EXPECT_EQ(Last(seen, WM_FRAME_RESIZED)->geometry->radii, (CornerRadii{0, 0, 0, 0}));
}

TEST_P(LayerFramesTest, WithoutAnOwnerAFrameSendsNothing) {
    // Built by hand because Make always names the main window as owner.
    ui::CFrameWindow* frame = nullptr;
    OnGui([&] {
        auto made = std::make_unique<ui::CFrameWindow>();
        made->SetMediaControls(true);
        ASSERT_TRUE(made->CreateFrame(Preview(), pui::kNoWindow, {100, 100, 400, 300}));
        made->Show(true);
        frame = made.get();
        frame_ = std::move(made);
    });
    const f::MediaFrameLayout layout = frame->Layout();
    OnGui([&] { kvtest::MouseClick(frame->Helper().Handle(), Centre(layout.play)); });
    // One drag on a radius handle and one in the move zone, after the click on play: gestures
    // whose results would otherwise go to the owner.
    Drag(*frame, Centre(layout.radii[0]), {{300, 300}});
    Drag(*frame, {150, 60}, {{400, 300}});
    const std::vector<Seen> seen = Main().Take();
    for (const Seen& s : seen)
        EXPECT_TRUE(s.message == WM_PREVIEW_CLICK || s.message == WM_PREVIEW_HOVER) << std::hex << s.message;
    EXPECT_EQ(frame->Geometry().radii, (CornerRadii{0, 0, 0, 0}));
}

// Every test above runs once for each scale in the list, which is why expected places are taken
// from Layout and Sizes and not written as fixed pixels.
INSTANTIATE_TEST_SUITE_P(Scales, LayerFramesTest, ::testing::ValuesIn(kvtest::kTestedDpiScales));

}  // namespace
