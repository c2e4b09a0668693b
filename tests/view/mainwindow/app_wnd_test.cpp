// The main window on the UI thread of a real view, offscreen, with the core played by FakeCore
// and scripted message boxes: placement, title, the close flow from every route, the private
// messages, the curtain and the quit signal.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

#include "base/protocol/private_messages.h"
#include "base/system_helpers.h"
#include "platform/ui/gui_thread.h"
#include "platform/ui/screen.h"
#include "platform/ui/scripted_message_box.h"
#include "project/project.h"
#include "tests/platform/ui/ui_test_support.h"
#include "tests/tools/fake_core.h"
#include "tests/tools/screenshot.h"
#include "tests/tools/ui_input.h"
#include "view/mainwindow/app_wnd.h"
#include "view/mainwindow/main_window_placement.h"

namespace {

namespace pui = platform::ui;
using kvtest::OnGui;

constexpr uint32_t kActionQuit = 1;
constexpr uint32_t kCmdGetProject = 1;
constexpr uint32_t kCmdConfirmSaveChanges = 5;
constexpr uint32_t kCmdIsStreaming = 42;

bool IsProjectRead(const kvtest::FakeCore::Call& call) {
    return call.kind == kvtest::FakeCore::Kind::kCommand && call.code == kCmdGetProject;
}

// The main window with a record of the messages it receives.
class SpyAppWnd : public ui::CAppWnd {
public:
    std::vector<uint32_t> messages;  // GUI thread

protected:
    bool OnWindowMessage(ui::WindowHandle window, uint32_t message, ui::WParam wParam, ui::LParam lParam,
                         ui::LResult& result) override {
        messages.push_back(message);
        return CAppWnd::OnWindowMessage(window, message, wParam, lParam, result);
    }
};

struct Counted {
    static inline std::atomic<int> freed{0};
    ~Counted() { ++freed; }
};

class AppWndTest : public ::testing::Test {
protected:
    void SetUp() override {
        ui::g_view = &view_;
        view_.SetMainWindowFactory({[] { return std::make_unique<SpyAppWnd>(); },
                                    [](ui::CWindow& window) { return static_cast<SpyAppWnd&>(window).Create(); }});
        ASSERT_TRUE(view_.StartUiThread());
        bool shown = false;
        for (int i = 0; i < 200 && !shown; ++i) {
            pui::RunOnGuiThread([&] { shown = pui::IsWindowVisible(view_.GetMainWindowHandle()); });
        }
        ASSERT_TRUE(shown);
        // The start is over once what the window posted to its parts ran (the scene bar's first
        // rebuild asks the core for the layer lists): tests count the core's calls after.
        kvtest::FlushGuiQueue();
    }
    void TearDown() override {
        view_.StopUiThread();
        ui::g_view = nullptr;
    }
    SpyAppWnd& Main() { return static_cast<SpyAppWnd&>(*view_.GetMainWindow()); }
    pui::WindowHandle Handle() { return view_.GetMainWindowHandle(); }
    bool Visible() {
        bool visible = false;
        OnGui([&] { visible = pui::IsWindowVisible(Handle()); });
        return visible;
    }

    // The requests to the core, leaving out the project name edit's reads of the project when the
    // window it has the focus in hides.
    std::vector<uint32_t> CodesBesideProjectReads() {
        std::vector<uint32_t> codes;
        for (const auto& call : core_.Calls()) {
            if (!IsProjectRead(call)) codes.push_back(call.code);
        }
        return codes;
    }

    pui::ScriptedMessageBox boxes_;
    ui::CView view_;
    kvtest::FakeCore core_{view_};
};

TEST_F(AppWndTest, OpensFittedToItsScreenWithItsTitle) {
    OnGui([&] {
        const auto screen = pui::GetNearestScreenAreas(Handle());
        ASSERT_TRUE(screen);
        const auto expected = ui::PlaceMainWindow(1440, 900, screen->work.width, screen->work.height,
                                                  screen->monitor.width, screen->monitor.height);
        EXPECT_EQ(pui::GetWindowBounds(Handle()), (pui::Rect{expected.x, expected.y, expected.width, expected.height}));
        EXPECT_EQ(Main().MinTrackWidth(), expected.width);
        EXPECT_EQ(Main().MinTrackHeight(), expected.height);
        // The warning exactly when the placement rule gives one (the test screen is 1920 x 1080;
        // the rule's small-display cases are in MainWindowPlacement), the window all the same.
        const auto shown = boxes_.Boxes();
        ASSERT_EQ(shown.size(), expected.warning.empty() ? 0u : 1u);
        if (!shown.empty()) {
            EXPECT_EQ(shown[0].text, expected.warning);
            EXPECT_EQ(shown[0].caption, "Kestrava");
            EXPECT_EQ(shown[0].type, pui::MB_ICONWARNING);
        }
        EXPECT_EQ(pui::GetWindowText(Handle()), "Kestrava v" + FileVersionText(GetFileVersion(nullptr)) + " x64 beta");
    });

    CProject project;
    project.path = "/home/user/Videos/show.xml";
    core_.OnCommand<CProject*>(kCmdGetProject, [&](CProject*& out) {
        out = &project;
        return 1;
    });
    OnGui([&] {
        EXPECT_EQ(pui::SendMessage(Handle(), ui::WM_UPDATE_TITLE, 0, 0), 1);
        EXPECT_EQ(pui::GetWindowText(Handle()),
                  "Kestrava v" + FileVersionText(GetFileVersion(nullptr)) + " x64 beta - /home/user/Videos/show.xml");
    });
}

TEST_F(AppWndTest, CloseFlowFromEveryRouteSendsExactlyTheCodes) {
    struct Case {
        const char* what;
        int saveAnswer;
        bool streaming;
        int streamingAnswer;
        std::vector<uint32_t> codes;
    };
    const Case cases[] = {
        {"save question cancelled", pui::IDCANCEL, false, 0, {kCmdConfirmSaveChanges}},
        {"nothing to save, not streaming", pui::IDNO, false, 0, {kCmdConfirmSaveChanges, kCmdIsStreaming, kActionQuit}},
        {"saved, streaming, No", pui::IDYES, true, pui::IDNO, {kCmdConfirmSaveChanges, kCmdIsStreaming}},
        {"saved, streaming, Yes", pui::IDYES, true, pui::IDYES,
         {kCmdConfirmSaveChanges, kCmdIsStreaming, kActionQuit}},
    };
    enum class Route { kCloseButton, kWindowManager, kAltF4 };
    for (const Route route : {Route::kCloseButton, Route::kWindowManager, Route::kAltF4}) {
        for (const Case& c : cases) {
            const std::string what = std::string(c.what) + " via route " + std::to_string(static_cast<int>(route));
            core_.OnCommand<int>(kCmdConfirmSaveChanges, [&](int& answer) { return answer = c.saveAnswer, 1; });
            core_.OnCommand<bool>(kCmdIsStreaming, [&](bool& streaming) { return streaming = c.streaming, 1; });
            core_.OnAction<int>(kActionQuit);
            core_.ClearCalls();
            const size_t boxesBefore = boxes_.Boxes().size();
            if (c.streaming) boxes_.QueueAnswer(c.streamingAnswer);
            OnGui([&] {
                if (route == Route::kCloseButton)
                    Main().OnClose();
                else if (route == Route::kWindowManager)
                    pui::PostMessage(Handle(), pui::WM_SYSCOMMAND, pui::SC_CLOSE, 0);
                else
                    pui::SendMessage(Handle(), pui::WM_KEYDOWN, pui::VK_F1 + 3, pui::LParam{1} << 29);
            });
            kvtest::FlushGuiQueue();
            EXPECT_EQ(CodesBesideProjectReads(), c.codes) << what;
            const bool quit = c.codes.back() == kActionQuit;
            EXPECT_EQ(Visible(), !quit) << what;  // hidden before the quit; open otherwise
            const auto shown = boxes_.Boxes();
            ASSERT_EQ(shown.size(), boxesBefore + (c.streaming ? 1 : 0)) << what;
            if (c.streaming) {
                EXPECT_EQ(shown.back().text,
                          "Streaming is in progress.\nAre you sure you want to stop the stream and exit Kestrava?");
                EXPECT_EQ(shown.back().type, pui::MB_YESNO | pui::MB_ICONQUESTION);
            }
            OnGui([&] { pui::ShowWindow(Handle(), true); });
        }
    }
}

TEST_F(AppWndTest, QuitSignalHidesAndQuitsWithoutAskingAnything) {
    core_.OnAction<int>(kActionQuit);
    core_.ClearCalls();
    ASSERT_TRUE(view_.QuitFromSignal());
    kvtest::FlushGuiQueue();
    auto calls = core_.Calls();
    std::erase_if(calls, IsProjectRead);
    ASSERT_EQ(calls.size(), 1u);  // no save question, no streaming question
    EXPECT_EQ(calls[0].kind, kvtest::FakeCore::Kind::kAction);
    EXPECT_EQ(calls[0].code, kActionQuit);
    EXPECT_FALSE(Visible());
}

TEST_F(AppWndTest, PrivateMessagesAnswerOneAndPayloadsAreFreed) {
    Counted::freed = 0;
    OnGui([&] {
        for (uint32_t message = 0x8001; message <= 0x803B; ++message)
            EXPECT_EQ(pui::SendMessage(Handle(), message, 0, 0), 1) << std::hex << message;
        EXPECT_EQ(pui::SendMessage(Handle(), ui::WM_STREAM_ERROR_TEXT, 3, 0), 1);  // no text: nothing to free
        EXPECT_TRUE(pui::PostMessageOwned(Handle(), ui::WM_STREAM_ERROR_TEXT, 3, std::make_unique<Counted>()));
        EXPECT_TRUE(pui::PostMessageOwned(Handle(), ui::WM_STREAM_EVENT, 0, std::make_unique<Counted>()));
    });
    kvtest::FlushGuiQueue();
    EXPECT_EQ(Counted::freed, 2);
    // The engine event went to the core as ACTION_STREAM_EVENT (the one without a record did not).
    const auto calls = core_.Calls();
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                            [](const auto& call) { return call.kind == kvtest::FakeCore::Kind::kAction && call.code == 21; }),
              1);

    // A block posted to a window that is already gone is freed too.
    pui::WindowHandle gone = pui::kNoWindow;
    OnGui([&] {
        pui::WindowParams params;
        gone = pui::CreateWindow(params);
        pui::DestroyWindow(gone);
    });
    EXPECT_FALSE(pui::PostMessageOwned(gone, ui::WM_STREAM_ERROR_TEXT, 0, std::make_unique<Counted>()));
    EXPECT_EQ(Counted::freed, 3);
}

TEST_F(AppWndTest, CurtainDarkensTheDisabledWindowOnceAndGoesWithTheEnable) {
    OnGui([&] { Main().messages.clear(); });
    OnGui([&] { pui::EnableWindow(Handle(), false); });
    pui::WindowHandle curtain = pui::kNoWindow;
    OnGui([&] {
        curtain = Main().Curtain().Handle();
        ASSERT_NE(curtain, pui::kNoWindow);
        EXPECT_TRUE(pui::IsWindowVisible(curtain));
        EXPECT_TRUE(Main().IsCurtainShown());
        EXPECT_EQ(pui::GetWindowBounds(curtain), pui::GetClientRect(Handle()));  // the whole client area
    });
    const QImage dark = kvtest::GrabWindow(Handle());
    kvtest::KeepPng(dark, "main_window_curtain_up");
    // Theme colour 11 (#1E1E1E) under black at 127 of 255.
    const uint32_t shaded = kvtest::PixelRgb(dark, 100, 100);
    EXPECT_NEAR(static_cast<int>(shaded & 0xFF), 0x1E * 128 / 255, 2);

    OnGui([&] { pui::EnableWindow(Handle(), true); });
    kvtest::FlushGuiQueue();
    OnGui([&] {
        EXPECT_FALSE(pui::IsWindow(curtain));
        EXPECT_EQ(Main().Curtain().Handle(), pui::kNoWindow);
        EXPECT_FALSE(Main().IsCurtainShown());
        const auto& seen = Main().messages;
        EXPECT_EQ(std::count(seen.begin(), seen.end(), ui::WM_REATTACH_PREVIEW), 1);
    });
    kvtest::KeepPng(kvtest::GrabWindow(Handle()), "main_window_curtain_gone");
    EXPECT_EQ(kvtest::PixelRgb(kvtest::GrabWindow(Handle()), 100, 100), 0x1E1E1Eu);

    // A curtain already up when the window is disabled stays up after the enable.
    OnGui([&] {
        Main().Curtain().Show(true);
        pui::EnableWindow(Handle(), false);
        EXPECT_FALSE(Main().IsCurtainShown());
        pui::EnableWindow(Handle(), true);
        EXPECT_TRUE(pui::IsWindowVisible(Main().Curtain().Handle()));
        Main().Curtain().Show(false);
    });
}

TEST_F(AppWndTest, HitTestByTheBorderWidths) {
    OnGui([&] {
        EXPECT_EQ(Main().Borders(), (ui::CAppWnd::BorderWidths{0, 0, 0, 0}));  // frameless on X11
        EXPECT_EQ(Main().OnNcHitTest(0, 0), ui::HTCLIENT);
        Main().SetBorders({4, 5, 6, 7});
        const auto client = pui::GetClientRect(Handle());
        ASSERT_TRUE(client);
        const int w = client->width, h = client->height;
        const struct {
            int x, y;
            uint32_t code;
        } cases[] = {{0, 0, ui::HTTOPLEFT},         {w - 1, 0, ui::HTTOPRIGHT}, {0, h - 1, ui::HTBOTTOMLEFT},
                     {w - 1, h - 1, ui::HTBOTTOMRIGHT}, {3, 100, ui::HTLEFT},    {4, 100, ui::HTCLIENT},
                     {100, 4, ui::HTTOP},           {100, 5, ui::HTCLIENT},     {w - 5, 100, ui::HTRIGHT},
                     {w - 6, 100, ui::HTCLIENT},    {100, h - 6, ui::HTBOTTOM}, {100, h - 7, ui::HTCLIENT}};
        for (const auto& c : cases) EXPECT_EQ(Main().OnNcHitTest(c.x, c.y), c.code) << c.x << "," << c.y;
        Main().SetBorders({0, 0, 0, 0});
    });
}

TEST_F(AppWndTest, PaintsTheBackgroundWithTheDotFade) {
    const QImage picture = kvtest::GrabWindow(Handle());
    kvtest::KeepPng(picture, "main_window_offscreen");
    // Below the title bar and the top bar: the scene bar at the left edge, the background at
    // the right one.
    EXPECT_EQ(kvtest::PixelRgb(picture, 10, 120), 0x191919u);
    EXPECT_EQ(kvtest::PixelRgb(picture, picture.width() - 10, 120), 0x1E1E1Eu);
    // The dots lighten towards the bottom edge: some pixel of the last rows is lighter.
    uint32_t lightest = 0;
    for (int y = picture.height() - 110; y < picture.height(); ++y) {
        for (int x = 0; x < 40; ++x) lightest = std::max(lightest, kvtest::PixelRgb(picture, x, y) & 0xFF);
    }
    EXPECT_GT(lightest, 0x1Eu);
}

}  // namespace
