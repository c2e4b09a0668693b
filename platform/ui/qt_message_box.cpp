/*
 * Turns MB_* type bits into a Qt message box and the clicked button back into an ID* answer. Show
 * runs the box on the GUI thread, directly when it is already there and otherwise through
 * RunOnGuiThread, while ShowAsync only posts it. Open dialogs sit in one list so that
 * CancelAllQuestions can close them; it raises a flag first, and from then on the Qt box answers
 * with CancelAnswerOf instead of opening. GetMessageBox returns the installed replacement, or the
 * Qt box when there is none.
 */
#include <QMessageBox>
#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

#include "platform/ui/gui_thread.h"
#include "platform/ui/gui_internal.h"
#include "platform/ui/host_widget.h"
#include "platform/ui/message_box.h"
#include "platform/ui/message_loop.h"

namespace platform::ui {

namespace {

// The low four bits pick the button set, so MB_YESNO | MB_ICONQUESTION is reduced to MB_YESNO
// here. An unlisted value gets a lone OK button.
QMessageBox::StandardButtons ButtonsOf(uint32_t type) {
    switch (type & 0xF) {
    case MB_OKCANCEL: return QMessageBox::Ok | QMessageBox::Cancel;
    case MB_ABORTRETRYIGNORE: return QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
    case MB_YESNOCANCEL: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case MB_YESNO: return QMessageBox::Yes | QMessageBox::No;
    case MB_RETRYCANCEL: return QMessageBox::Retry | QMessageBox::Cancel;
    default: return QMessageBox::Ok;
    }
}

// The second button of the set, for MB_DEFBUTTON2; NoButton for sets of one.
QMessageBox::StandardButton SecondButtonOf(uint32_t type) {
    switch (type & 0xF) {
    case MB_OKCANCEL: return QMessageBox::Cancel;
    case MB_ABORTRETRYIGNORE: return QMessageBox::Retry;
    case MB_YESNOCANCEL:
    case MB_YESNO: return QMessageBox::No;
    case MB_RETRYCANCEL: return QMessageBox::Cancel;
    default: return QMessageBox::NoButton;
    }
}

QMessageBox::Icon IconOf(uint32_t type) {
    switch (type & 0xF0) {
    case MB_ICONERROR: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONWARNING: return QMessageBox::Warning;
    case MB_ICONINFORMATION: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

int AnswerOf(QMessageBox::StandardButton button, uint32_t type) {
    switch (button) {
    case QMessageBox::Ok: return IDOK;
    case QMessageBox::Cancel: return IDCANCEL;
    case QMessageBox::Abort: return IDABORT;
    case QMessageBox::Retry: return IDRETRY;
    case QMessageBox::Ignore: return IDIGNORE;
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    default: return (type & 0xF) == MB_OK ? IDOK : IDCANCEL;  // closed without a button
    }
}

std::atomic<bool> g_questionsCancelled{false};
// Borrowed pointers: a dialog must be taken out before it is destroyed, or CloseOpenBoxes would
// call into a dead object.
std::vector<QDialog*> g_openBoxes;  // GUI thread only: message boxes and choosers

// The flag is read on the GUI thread, where the closing of the open boxes also runs: a box either
// sees it before it opens or is open when they are closed.
int ShowHere(WindowHandle owner, const std::string& text, const std::string& caption, uint32_t type) {
    if (g_questionsCancelled) return CancelAnswerOf(type);
    QMessageBox box(IconOf(type), QString::fromStdString(caption), QString::fromStdString(text), ButtonsOf(type),
                    detail::FindHost(owner));
    // A set of one button has no second, so MB_OK with MB_DEFBUTTON2 leaves the default to Qt.
    if ((type & 0xF00) == MB_DEFBUTTON2 && SecondButtonOf(type) != QMessageBox::NoButton)
        box.setDefaultButton(SecondButtonOf(type));
    // Listed for exactly as long as exec runs its nested event loop, because that is when
    // CloseOpenBoxes can reach the box, which lives on this stack frame.
    detail::AddOpenQuestion(&box);
    box.exec();
    detail::RemoveOpenQuestion(&box);
    // done(0) leaves no clicked button. A cancelled MB_YESNO box thus answers IDNO, where AnswerOf
    // would give IDCANCEL; a button clicked before the cancel still counts.
    if (!box.clickedButton() && g_questionsCancelled) return CancelAnswerOf(type);
    return AnswerOf(box.standardButton(box.clickedButton()), type);
}

void CloseOpenBoxes() {
    // done only asks the loop inside exec to end. ShowHere removes its box after exec returns, so
    // it does not change the list during this walk.
    for (QDialog* box : g_openBoxes) box->done(0);
    EndModalLoops();
}

class QtMessageBox final : public IMessageBox {
public:
    int Show(WindowHandle owner, const std::string& text, const std::string& caption, uint32_t type) override {
        if (IsGuiThread()) return ShowHere(owner, text, caption, type);
        if (g_questionsCancelled) return CancelAnswerOf(type);  // no window system started for it
        if (!StartGuiThread()) return 0;
        // Shared with the closure, which captures by value; it stays 0 if the closure never runs.
        auto answer = std::make_shared<std::atomic<int>>(0);
        RunOnGuiThread([=] { *answer = ShowHere(owner, text, caption, type); });
        return answer->load();
    }

    // The closure holds copies of the strings, since the caller's may be gone when the box opens.
    // The answer is dropped.
    void ShowAsync(WindowHandle owner, const std::string& text, const std::string& caption, uint32_t type) override {
        if (StartGuiThread()) PostToGuiThread([=] { ShowHere(owner, text, caption, type); });
    }
};

QtMessageBox g_qtMessageBox;
std::atomic<IMessageBox*> g_messageBox{nullptr};

}  // namespace

// Picks the answer that stands for "cancelled" in each set: a set without a Cancel button needs a
// substitute, such as IDNO for MB_YESNO.
int CancelAnswerOf(uint32_t type) {
    switch (type & 0xF) {
    case MB_OK: return IDOK;
    case MB_YESNO: return IDNO;
    case MB_ABORTRETRYIGNORE: return IDABORT;
    default: return IDCANCEL;
    }
}

bool AreQuestionsCancelled() { return g_questionsCancelled; }

namespace detail {

void AddOpenQuestion(QDialog* dialog) { g_openBoxes.push_back(dialog); }

void RemoveOpenQuestion(QDialog* dialog) {
    g_openBoxes.erase(std::remove(g_openBoxes.begin(), g_openBoxes.end(), dialog), g_openBoxes.end());
}

}  // namespace detail

void CancelAllQuestions() {
    // Set before the post: in the other order a box could open after CloseOpenBoxes ran but before
    // the flag was up, and stay open.
    g_questionsCancelled = true;
    PostToGuiThread(CloseOpenBoxes);
}

IMessageBox& GetMessageBox() {
    // Pairs with the release store in SetMessageBox, so a thread that sees the pointer also sees
    // the finished object behind it.
    IMessageBox* box = g_messageBox.load(std::memory_order_acquire);
    return box ? *box : g_qtMessageBox;
}

void SetMessageBox(IMessageBox* box) { g_messageBox.store(box, std::memory_order_release); }

}  // namespace platform::ui
