// A web page as a layer of the active scene, end to end: the program's core and user interface
// in this process on the X server of scripts/test, the real web-page source, its link, the real
// brovix beside this test's executable and its Chromium, and a page from the loopback HTTP
// fixture server, added through the add-page action as the address dialog sends it. The picture
// of the main window showing the page is kept with the test output.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/protocol/codes.h"
#include "base/source_desc.h"
#include "tests/main/program_in_process.h"
#include "tests/platform/ui/ui_test_support.h"
#include "tests/tools/http_fixture.h"
#include "tests/tools/screenshot.h"
#include "tests/tools/wait_for.h"
#include "view/mainwindow/app_wnd.h"
#include "view/mainwindow/core_requests.h"
#include "view/mainwindow/layer_bar.h"

namespace {

using kvtest::CountNear;

namespace fs = std::filesystem;
namespace pui = platform::ui;
using kvtest::OnGui;
using namespace std::chrono_literals;

constexpr uint32_t kPageGreen = 0x20C040;

class WebPageLayer : public kvtest::ProgramInProcess {
protected:
    void TearDown() override {
        ProgramInProcess::TearDown();
        std::error_code ignored;
        fs::remove_all(pages_, ignored);
    }
    pui::Rect MainArea() {
        pui::Rect area;
        OnGui([&] { area = pui::GetWindowBounds(uiView_.GetMainWindowHandle()).value_or(pui::Rect{}); });
        return area;
    }

    fs::path pages_ = [] {
        std::string pattern = (fs::temp_directory_path() / "web-layer-pages.XXXXXX").string();
        return fs::path(mkdtemp(pattern.data()));
    }();
    kvtest::HttpFixture server_;
};

TEST_F(WebPageLayer, APageShowsAsALayerOfTheActiveScene) {
    std::ofstream(pages_ / "green.html")
        << "<html><body style='margin:0;background:#20c040;font:96px sans-serif;color:#fff'>Kestrava page</body></html>";
    ASSERT_TRUE(server_.Start(pages_));
    const QImage before = kvtest::GrabScreen(MainArea());
    EXPECT_LT(CountNear(before, kPageGreen), 100) << "the empty scene shows no page";

    SourceDesc record;
    record.kind = kSourceWebPage;
    record.path = server_.Url("/green.html");
    OnGui([&] {
        ui::CoreAction(kestrava::ACTION_ADD_URL, &record);
        // As the address dialog's flow does: the layer list and the canvas panel learn of it.
        Main().LayerBar().RefreshLists();
    });
    ASSERT_FALSE(record.id.empty()) << "no page was added";
    QImage shown;
    const bool green = kvtest::WaitUntil([&] {
        shown = kvtest::GrabScreen(MainArea());
        return CountNear(shown, kPageGreen) > 20000;
    }, 60s, 250ms);
    const fs::path kept = kvtest::KeepPng(shown, "web_page_layer");
    EXPECT_TRUE(green) << "the page's green never showed in the canvas panel; see " << kept << "\n" << Log();
    EXPECT_EQ(server_.Requests(), std::vector<std::string>{"GET /green.html"});
}

}  // namespace
