// The Qt choosers: QFileDialog and QColorDialog with Qt's own widgets (the same look on every
// desktop, and scriptable under the offscreen platform), run modally on the GUI thread.
#include <QColorDialog>
#include <QFileDialog>
#include <QStringList>
#include <atomic>
#include <memory>

#include "platform/ui/choosers.h"
#include "platform/ui/gui_internal.h"
#include "platform/ui/gui_thread.h"
#include "platform/ui/host_widget.h"
#include "platform/ui/message_box.h"

namespace platform::ui {

namespace {

// "Image files (*.jpg *.png)" rows, in order. The dialog matches them without regard to case
// (its file model is not case-sensitive), so the user reads the patterns as they are.
QStringList NameFilters(const std::vector<FileFilter>& filters) {
    QStringList rows;
    for (const FileFilter& filter : filters) {
        QStringList patterns = QString::fromStdString(filter.patterns).split(';', Qt::SkipEmptyParts);
        for (QString& pattern : patterns) {
            pattern = pattern.trimmed();
            if (pattern == "*.*") pattern = "*";  // every file, also those without a dot
        }
        rows << QString::fromStdString(filter.name) + " (" + patterns.join(' ') + ")";
    }
    return rows;
}

// Runs the dialog unless the program is quitting; true when the user accepted it.
bool RunQuestion(QDialog& dialog) {
    if (AreQuestionsCancelled()) return false;
    detail::AddOpenQuestion(&dialog);
    const int answer = dialog.exec();
    detail::RemoveOpenQuestion(&dialog);
    return answer == QDialog::Accepted && !AreQuestionsCancelled();
}

// Runs `fn` on the GUI thread (in place when already there) and hands back its answer.
template <class T>
T OnGuiThread(std::function<T()> fn) {
    if (IsGuiThread()) return fn();
    if (AreQuestionsCancelled() || !StartGuiThread()) return T{};
    auto answer = std::make_shared<T>();
    RunOnGuiThread([=] { *answer = fn(); });
    return *answer;
}

void PrepareFileDialog(QFileDialog& dialog, const FileChooserRequest& request) {
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setWindowTitle(QString::fromStdString(request.title));
    if (!request.filters.empty()) dialog.setNameFilters(NameFilters(request.filters));
    if (!request.defaultExtension.empty()) dialog.setDefaultSuffix(QString::fromStdString(request.defaultExtension));
    if (!request.initialFolder.empty()) dialog.setDirectory(QString::fromStdString(request.initialFolder));
    if (!request.initialPath.empty()) dialog.selectFile(QString::fromStdString(request.initialPath));
}

std::vector<std::string> ToPaths(const QStringList& files) {
    std::vector<std::string> paths;
    for (const QString& file : files) paths.push_back(file.toStdString());
    return paths;
}

class QtChoosers final : public IChoosers {
public:
    std::vector<std::string> OpenFiles(const FileChooserRequest& request) override {
        return OnGuiThread<std::vector<std::string>>([request] {
            QFileDialog dialog(detail::FindHost(request.owner));
            PrepareFileDialog(dialog, request);
            dialog.setAcceptMode(QFileDialog::AcceptOpen);
            dialog.setFileMode(request.many ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
            return RunQuestion(dialog) ? ToPaths(dialog.selectedFiles()) : std::vector<std::string>{};
        });
    }

    std::string SaveFile(const FileChooserRequest& request) override {
        return OnGuiThread<std::string>([request] {
            QFileDialog dialog(detail::FindHost(request.owner));
            PrepareFileDialog(dialog, request);
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            dialog.setFileMode(QFileDialog::AnyFile);  // the dialog asks before replacing a file
            if (!RunQuestion(dialog) || dialog.selectedFiles().isEmpty()) return std::string();
            return dialog.selectedFiles().front().toStdString();
        });
    }

    std::string PickFolder(WindowHandle owner, const std::string& title, const std::string& initialFolder) override {
        return OnGuiThread<std::string>([=] {
            QFileDialog dialog(detail::FindHost(owner), QString::fromStdString(title),
                               QString::fromStdString(initialFolder));
            dialog.setOption(QFileDialog::DontUseNativeDialog);
            dialog.setOption(QFileDialog::ShowDirsOnly);
            dialog.setFileMode(QFileDialog::Directory);
            if (!RunQuestion(dialog) || dialog.selectedFiles().isEmpty()) return std::string();
            return dialog.selectedFiles().front().toStdString();
        });
    }

    std::optional<uint32_t> PickColor(WindowHandle owner, uint32_t initial) override {
        return OnGuiThread<std::optional<uint32_t>>([=]() -> std::optional<uint32_t> {
            QWidget* host = detail::FindHost(owner);
            // Qt keeps the 16 custom colours in one table for the whole process.
            QColorDialog dialog(QColor(initial & 0xFF, (initial >> 8) & 0xFF, (initial >> 16) & 0xFF), host);
            dialog.setOption(QColorDialog::DontUseNativeDialog);
            if (host) dialog.move(host->mapToGlobal(QPoint(0, host->height())));
            if (!RunQuestion(dialog)) return std::nullopt;
            const QColor chosen = dialog.selectedColor();
            return static_cast<uint32_t>(chosen.red()) | static_cast<uint32_t>(chosen.green()) << 8 |
                   static_cast<uint32_t>(chosen.blue()) << 16;
        });
    }
};

QtChoosers g_qtChoosers;
std::atomic<IChoosers*> g_choosers{nullptr};

}  // namespace

IChoosers& GetChoosers() {
    IChoosers* choosers = g_choosers.load(std::memory_order_acquire);
    return choosers ? *choosers : g_qtChoosers;
}

void SetChoosers(IChoosers* choosers) { g_choosers.store(choosers, std::memory_order_release); }

}  // namespace platform::ui
