// The Qt choosers answered the way a user does: the dialog found as the application's modal
// widget, filled in and accepted (or rejected) from inside its own loop.
#include <QApplication>
#include <QColorDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QListView>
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

// Answer() has to be called on the GUI thread before the chooser: OpenFiles, SaveFile and
// PickColor block in the dialog's own loop, so nothing placed after them could reach the open
// dialog.
class QtChoosersTest : public kvtest::GuiTest {
protected:
    // Runs `user` on the chooser once it is open (GUI thread).
    template <class Dialog>
    static void Answer(std::function<void(Dialog&)> user) {
        // The zero timer only fires once an event loop runs, and the next one to run is the
        // chooser's modal loop. The function is copied into the lambda because Answer() has
        // returned by then.
        QTimer::singleShot(0, [user] {
            auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
            // A failed ASSERT leaves this lambda only, which is enough to keep `user` from being
            // run on a null dialog.
            ASSERT_NE(dialog, nullptr);
            user(*dialog);
        });
    }
};

TEST_F(QtChoosersTest, OpenFindsFilesWhateverTheCaseOfTheirExtension) {
    // The process id in the name keeps test programs running side by side out of each other's
    // folder.
    const fs::path folder = fs::temp_directory_path() / ("kv_choosers_" + std::to_string(getpid()));
    fs::create_directories(folder);
    // No quotes here: Qt's file-name field reads quoted text as a list of names.
    const fs::path file = folder / "Late Show Ü.XML";
    // The file has to exist, as the dialog is in ExistingFile mode and accepts no other name. Its
    // upper-case extension differs from the lower-case pattern in the filter.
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
            // The patterns arrive rewritten for Qt: the trailing semicolon of "*.xml;" adds no
            // empty pattern, and "*.*" becomes "*", which also matches names without a dot.
            EXPECT_EQ(dialog.nameFilters(), (QStringList{"Kestrava Project Files (*.xml)", "All Files (*)"}));
            // accept() is protected in QFileDialog, so it is invoked by name. On the dialog's own
            // thread the call is direct, and the visibility check below already sees its outcome.
            QMetaObject::invokeMethod(&dialog, "accept");  // as the Open button does
            if (dialog.isVisible()) {
                ADD_FAILURE() << "still open with " << dialog.selectedFiles().join("|").toStdString();
                // A dialog that did not accept the name would stay in its loop and OpenFiles would
                // not return, so it is closed here after the failure is noted.
                dialog.reject();
            }
        });
        paths = pui::GetChoosers().OpenFiles(request);
    });
    EXPECT_EQ(paths, (std::vector<std::string>{file.string()}));

    // Cancelled: nothing.
    OnGui([&] {
        // `paths` still holds the file from the first run, so an empty list afterwards can only
        // come from the cancelled call.
        Answer<QFileDialog>([](QFileDialog& dialog) { dialog.reject(); });
        paths = pui::GetChoosers().OpenFiles({});
    });
    EXPECT_TRUE(paths.empty());
    fs::remove_all(folder);
}

// The names the file list shows once the dialog has read its folder.
QStringList ListedNames(QFileDialog& dialog) {
    // The list is looked up by the object name it has inside Qt's own dialog. If there is none,
    // the result is empty.
    auto* list = dialog.findChild<QListView*>("listView");
    QStringList names;
    if (!list) return names;
    // Rows are counted below the root index, which stands for the folder on show; the model itself
    // holds a whole tree.
    for (int i = 0; i < list->model()->rowCount(list->rootIndex()); ++i)
        names << list->model()->index(i, 0, list->rootIndex()).data().toString();
    // Sorted so that the comparison does not depend on the order the view happens to use.
    names.sort();
    return names;
}

TEST_F(QtChoosersTest, OpensInTheInitialFolderListingEveryCaseOfThePatterns) {
    const fs::path folder = fs::temp_directory_path() / ("kv_choosers_list_" + std::to_string(getpid()));
    fs::create_directories(folder);
    // Four names match the image patterns in differing case; d.txt is the one the filter has to
    // leave out.
    for (const char* name : {"a.JPG", "b.jpg", "c.Png", "d.txt", "e.WebP"}) std::ofstream(folder / name) << "x";
    QStringList listed;
    OnGui([&] {
        pui::FileChooserRequest request;
        request.filters = {{"Image files", "*.jpg;*.png;*.webp"}, {"All Files", "*.*"}};
        request.initialFolder = folder.string();
        // Answer() is not used here because the dialog must stay open after this first callback,
        // until its list has filled.
        QTimer::singleShot(0, [&listed, folder] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->directory().absolutePath().toStdString(), folder.string());
            EXPECT_EQ(dialog->selectedNameFilter(), "Image files (*.jpg *.png *.webp)");
            // The folder is read in the background: the list fills within a bound.
            auto* poll = new QTimer(dialog);
            // Shared ownership keeps the clock alive for the poll, which goes on after this
            // callback has returned.
            auto started = std::make_shared<QElapsedTimer>();
            started->start();
            QObject::connect(poll, &QTimer::timeout, [dialog, poll, started, &listed] {
                listed = ListedNames(*dialog);
                // At least four, not exactly four, so that a list with a name too many ends the
                // wait as well. After ten seconds the dialog is closed with whatever was listed,
                // and the comparison at the end fails.
                if (listed.size() >= 4 || started->elapsed() > 10000) {
                    poll->stop();
                    dialog->reject();
                }
            });
            poll->start(10);
        });
        // Returns only after the poll has rejected the dialog, so `listed` is final from here on.
        // The chosen paths do not matter.
        pui::GetChoosers().OpenFiles(request);
    });
    EXPECT_EQ(listed, (QStringList{"a.JPG", "b.jpg", "c.Png", "e.WebP"}));
    fs::remove_all(folder);
}

TEST_F(QtChoosersTest, SaveAddsTheDefaultExtensionAndAsksBeforeReplacing) {
    fs::remove(fs::temp_directory_path() / "My Project.xml");  // no replace question
    std::string path;
    OnGui([&] {
        pui::FileChooserRequest request;
        // The name is given without an extension. Accepting it unchanged must return "My
        // Project.xml", with the suffix from defaultExtension.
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
        // Qt keeps custom colours for the whole application, not per dialog, so one set before
        // opening has to be there still while the chooser is up.
        QColorDialog::setCustomColor(3, QColor(1, 2, 3));
        Answer<QColorDialog>([](QColorDialog& dialog) {
            EXPECT_TRUE(dialog.testOption(QColorDialog::DontUseNativeDialog));
            // PickColor's number has red in its lowest byte: 0x102030 is red 0x30, green 0x20,
            // blue 0x10. The answer is packed alike, so red 0xAA, green 0xBB, blue 0xCC comes back
            // as 0xCCBBAA.
            EXPECT_EQ(dialog.currentColor(), QColor(0x30, 0x20, 0x10));
            // The owner's top is 120 and its height 200, so its bottom left corner is at 100, 320.
            EXPECT_EQ(dialog.pos(), QPoint(100, 320));
            EXPECT_EQ(QColorDialog::customColor(3), QColor(1, 2, 3));
            dialog.setCurrentColor(QColor(0xAA, 0xBB, 0xCC));
            dialog.accept();
        });
        picked = pui::GetChoosers().PickColor(owner, 0x102030);
    });
    EXPECT_EQ(picked, 0xCCBBAAu);
    OnGui([&] {
        // `picked` holds the first colour at this point, so the rejected dialog has to empty it. A
        // cancel is therefore distinct from picking black, which is 0.
        Answer<QColorDialog>([](QColorDialog& dialog) { dialog.reject(); });
        picked = pui::GetChoosers().PickColor(owner, 0);
        pui::DestroyWindow(owner);
    });
    EXPECT_FALSE(picked);
}

}  // namespace
