// The Qt choosers: QFileDialog and QColorDialog with Qt's own widgets (the same look on every
// desktop, and scriptable under the offscreen platform), run modally on the GUI thread.
#include <QColorDialog>
#include <QFileDialog>
#include <QStringList>
#include <atomic>
#include <cctype>
#include <memory>

#include "platform/ui/choosers.h"
#include "platform/ui/gui_internal.h"
#include "platform/ui/gui_thread.h"
#include "platform/ui/host_widget.h"
#include "platform/ui/message_box.h"

namespace platform::ui {

namespace {

// "Kestrava Project Files (*.[xX][mM][lL])" rows, in order.
QStringList NameFilters(const std::vector<FileFilter>& filters) {
    QStringList rows;
    for (const FileFilter& filter : filters) {
        QString patterns = QString::fromStdString(CaseFreePatterns(filter.patterns));
        patterns.replace(';', ' ');
        rows << QString::fromStdString(filter.name) + " (" + patterns.trimmed() + ")";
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

std::string CaseFreePatterns(const std::string& patterns) {
    std::string out;
    for (const char c : patterns) {
        const auto u = static_cast<unsigned char>(c);
        if (std::isalpha(u)) {
            out += '[';
            out += static_cast<char>(std::tolower(u));
            out += static_cast<char>(std::toupper(u));
            out += ']';
        } else {
            out += c;
        }
    }
    return out;
}

IChoosers& GetChoosers() {
    IChoosers* choosers = g_choosers.load(std::memory_order_acquire);
    return choosers ? *choosers : g_qtChoosers;
}

void SetChoosers(IChoosers* choosers) { g_choosers.store(choosers, std::memory_order_release); }

}  // namespace platform::ui
