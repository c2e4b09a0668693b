// The Qt choosers answered the way a user does: the dialog found as the application's modal
// widget, filled in and accepted (or rejected) from inside its own loop.
#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/ui/choosers.h"
#include "platform/ui/host_widget.h"
#include "platform/ui/gui_internal.h"
#include "tests/platform/ui/ui_test_support.h"

namespace {

namespace fs = std::filesystem;
namespace pui = platform::ui;
using kvtest::OnGui;

class QtChoosersTest : public kvtest::GuiTest {
protected:
    // Runs `user` on the chooser once it is open (GUI thread).
    template <class Dialog>
    static void Answer(std::function<void(Dialog&)> user) {
        QTimer::singleShot(0, [user] {
            auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            user(*dialog);
        });
    }
};

TEST_F(QtChoosersTest, OpenFindsFilesWhateverTheCaseOfTheirExtension) {
    const fs::path folder = fs::temp_directory_path() / ("kv_choosers_" + std::to_string(getpid()));
    fs::create_directories(folder);
    // No quotes here: Qt's file-name field reads quoted text as a list of names.
    const fs::path file = folder / "Late Show Ü.XML";
    std::ofstream(file) << "<x/>";
    std::vector<std::string> paths;
    OnGui([&] {
        pui::FileChooserRequest request;
        request.title = "Open a project";
        request.filters = {{"Kestrava Project Files", "*.xml;"}, {"All Files", "*.*"}};
        request.initialPath = file.string();
        Answer<QFileDialog>([](QFileDialog& dialog) {
            EXPECT_TRUE(dialog.testOption(QFileDialog::DontUseNativeDialog));
            EXPECT_EQ(dialog.fileMode(), QFileDialog::ExistingFile);
            EXPECT_EQ(dialog.nameFilters().front(), "Kestrava Project Files (*.[xX][mM][lL])");
            QMetaObject::invokeMethod(&dialog, "accept");  // as the Open button does
            if (dialog.isVisible()) {
                ADD_FAILURE() << "still open with " << dialog.selectedFiles().join("|").toStdString();
                dialog.reject();
            }
        });
        paths = pui::GetChoosers().OpenFiles(request);
    });
    EXPECT_EQ(paths, (std::vector<std::string>{file.string()}));

    // Cancelled: nothing.
    OnGui([&] {
        Answer<QFileDialog>([](QFileDialog& dialog) { dialog.reject(); });
        paths = pui::GetChoosers().OpenFiles({});
    });
    EXPECT_TRUE(paths.empty());
    fs::remove_all(folder);
}

TEST_F(QtChoosersTest, SaveAddsTheDefaultExtensionAndAsksBeforeReplacing) {
    fs::remove(fs::temp_directory_path() / "My Project.xml");  // no replace question
    std::string path;
    OnGui([&] {
        pui::FileChooserRequest request;
        request.initialPath = (fs::temp_directory_path() / "My Project").string();
        request.defaultExtension = "xml";
        Answer<QFileDialog>([](QFileDialog& dialog) {
            EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
            EXPECT_FALSE(dialog.testOption(QFileDialog::DontConfirmOverwrite));
            EXPECT_EQ(dialog.defaultSuffix(), "xml");
            QMetaObject::invokeMethod(&dialog, "accept");
        });
        path = pui::GetChoosers().SaveFile(request);
    });
    EXPECT_EQ(path, (fs::temp_directory_path() / "My Project.xml").string());
}

TEST_F(QtChoosersTest, ColourOpensAtTheOwnersBottomLeftAndSharesCustomColours) {
    pui::WindowHandle owner = pui::kNoWindow;
    OnGui([&] { owner = pui::CreateWindow({pui::kNoWindow, 0, {100, 120, 300, 200}, "owner"}); });
    std::optional<uint32_t> picked;
    OnGui([&] {
        QColorDialog::setCustomColor(3, QColor(1, 2, 3));
        Answer<QColorDialog>([](QColorDialog& dialog) {
            EXPECT_TRUE(dialog.testOption(QColorDialog::DontUseNativeDialog));
            EXPECT_EQ(dialog.currentColor(), QColor(0x30, 0x20, 0x10));
            EXPECT_EQ(dialog.pos(), QPoint(100, 320));
            EXPECT_EQ(QColorDialog::customColor(3), QColor(1, 2, 3));
            dialog.setCurrentColor(QColor(0xAA, 0xBB, 0xCC));
            dialog.accept();
        });
        picked = pui::GetChoosers().PickColor(owner, 0x102030);
    });
    EXPECT_EQ(picked, 0xCCBBAAu);
    OnGui([&] {
        Answer<QColorDialog>([](QColorDialog& dialog) { dialog.reject(); });
        picked = pui::GetChoosers().PickColor(owner, 0);
        pui::DestroyWindow(owner);
    });
    EXPECT_FALSE(picked);
}

}  // namespace
