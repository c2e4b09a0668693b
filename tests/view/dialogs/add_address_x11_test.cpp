// "Add Browser" with four recent pages as the X server shows it over the main window: two rows
// of tiles with their pictures under the address field. The picture is kept with the test
// output for review.
#include <gtest/gtest.h>

#include <QFont>
#include <QImage>
#include <QPainter>
#include <atomic>
#include <filesystem>
#include <memory>

#include "base/protocol/codes.h"
#include "platform/ui/gui_thread.h"
#include "platform/ui/scripted_message_box.h"
#include "tests/tools/fake_core.h"
#include "tests/tools/screenshot.h"
#include "view/dialogs/dlg_add_browser.h"
#include "view/mainwindow/app_wnd.h"

namespace {

namespace pui = platform::ui;

// A made-up page: a header bar, a title and a few lines of "text" in the page's colour.
std::string PagePicture(const std::filesystem::path& folder, int n, QColor colour, const char* title) {
    // The size matches the box the test later probes inside the first tile, so pixel offsets in
    // this image can be looked up in the screenshot unchanged.
    QImage image(176, 99, QImage::Format_RGB888);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.fillRect(0, 0, 176, 18, colour);
    painter.setPen(Qt::white);
    QFont font("Liberation Sans");
    font.setPixelSize(11);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRect(6, 0, 170, 18), Qt::AlignVCenter | Qt::AlignLeft, title);
    // Bars start at y 28, 41, 54, 67 and 80 and shrink from 150 to 82 pixels, so the last one ends
    // before x 92 and y 86 and the lower right corner stays white for the test to probe.
    for (int line = 0; line < 5; ++line) painter.fillRect(10, 28 + line * 13, 150 - line * 17, 6, colour.lighter(150));
    painter.end();
    const auto path = folder / ("b" + std::to_string(n) + ".png");
    EXPECT_TRUE(image.save(QString::fromStdString(path.string())));
    return path.string();
}

TEST(AddAddressOnScreen, BrowserDialogWithRecentTiles) {
    ASSERT_NE(getenv("DISPLAY"), nullptr) << "needs the X server of scripts/test";
    const auto folder = std::filesystem::temp_directory_path() / "kv-recents-on-screen";
    std::filesystem::create_directories(folder);

    ui::CView view;
    ui::g_view = &view;
    pui::ScriptedMessageBox boxes;
    kvtest::FakeCore core(view);
    // The scale is set to 100 before the window is built, because the heights and offsets checked
    // further down are unscaled pixels.
    view.SetMainWindowFactory({[] {
                                   ui::g_dpiScale = 100;
                                   return std::make_unique<ui::CAppWnd>();
                               },
                               [](ui::CWindow& window) { return static_cast<ui::CAppWnd&>(window).Create(); }});
    ASSERT_TRUE(view.StartUiThread());

    std::vector<SourceDesc> recents;
    pui::RunOnGuiThread([&] {  // fonts are drawn on the GUI thread
        const struct {
            const char* address;
            QColor colour;
            const char* title;
        } pages[] = {
            {"https://news.example.com/live", QColor(0xC0, 0x30, 0x30), "Example News"},
            {"https://weather.example.org/radar", QColor(0x20, 0x80, 0xD0), "Radar"},
            {"http://192.168.1.20:8080/overlay", QColor(0x30, 0xA0, 0x50), "Overlay"},
            {"https://chat.example.net/popout", QColor(0x80, 0x40, 0xC0), "Chat"},
        };
        for (const auto& page : pages) {
            SourceDesc recent;
            recent.path = page.address;
            recent.properties["thumbnail"] = {PagePicture(folder, static_cast<int>(recents.size()), page.colour, page.title)};
            recents.push_back(recent);
        }
    });
    core.OnCommand<std::vector<SourceDesc>>(kestrava::CMD_LIST_RECENT_BROWSERS, [&](auto& list) {
        list = recents;
        return 1;
    });

    std::unique_ptr<ui::CDlgAddBrowser> dialog;
    pui::RunOnGuiThread([&] { dialog = std::make_unique<ui::CDlgAddBrowser>(); });
    auto result = std::make_shared<std::atomic<int>>(-1);
    // DoModal blocks until the dialog ends, so it is posted; run synchronously it would hold up
    // this thread before it could look at the dialog. The task shares ownership of the result, and
    // -1 means DoModal has not returned.
    pui::PostToGuiThread([&dialog, result] { *result = dialog->DoModal(); });
    std::optional<pui::Rect> area;
    pui::Rect box{};  // the first tile's picture, in the dialog
    // Polls on the GUI thread until the dialog is visible and has its four tiles. If that takes
    // more than 300 rounds, area stays empty and the assertion below stops the test.
    for (int i = 0; i < 300 && !area; ++i) {
        pui::RunOnGuiThread([&] {
            if (!pui::IsWindowVisible(dialog->Handle()) || dialog->Tiles().size() != 4) return;
            area = pui::GetWindowBounds(dialog->Handle());
            const auto tile = pui::GetWindowBounds(dialog->Tiles()[0]->Handle()).value_or(pui::Rect{});
            box = {tile.x + 8, tile.y + 8, 176, 99};
            pui::RaiseWindow(dialog->Handle());
        });
    }
    ASSERT_TRUE(area);
    // 220 + 2 * 212 + 24 is 668, which holds for two rows of tiles; a third row of 212 would make
    // it 880.
    EXPECT_EQ(area->height, 220 + 2 * 212 + 24);
    // Ready once the first tile's header bar shows its red.
    const QImage picture = kvtest::GrabScreenWhen(
        *area, [&](const QImage& p) { return kvtest::PixelRgb(p, box.x + 2, box.y + 14) == 0xC03030; });
    kvtest::KeepPng(picture, "add_browser_recent_tiles");
    // The point is 2 pixels in, left of the title that starts at 6, and 14 down, inside the 18
    // pixel header, so it hits plain header colour.
    EXPECT_EQ(kvtest::PixelRgb(picture, box.x + 2, box.y + 14), 0xC03030u);
    // This point lies right of and below the last bar, so white here shows the picture unscaled up
    // to near its far corner.
    EXPECT_EQ(kvtest::PixelRgb(picture, box.x + 170, box.y + 90), 0xFFFFFFu);

    pui::RunOnGuiThread([&] { dialog->EndDialog(ui::kDialogCancel); });
    for (int i = 0; i < 300 && *result == -1; ++i) pui::RunOnGuiThread([] {});
    EXPECT_EQ(*result, ui::kDialogCancel);
    // The dialog was made on the GUI thread and is destroyed there too, before that thread is
    // stopped.
    pui::RunOnGuiThread([&] { dialog.reset(); });
    view.StopUiThread();
    ui::g_view = nullptr;
    std::filesystem::remove_all(folder);
}

}  // namespace
