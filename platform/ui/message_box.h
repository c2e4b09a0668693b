#pragma once
// Message boxes, shown by the GUI thread whichever thread asks.
#include <cstdint>
#include <string>

#include "platform/ui/window_handle.h"

namespace platform::ui {

// Buttons.
inline constexpr uint32_t MB_OK = 0x0;
inline constexpr uint32_t MB_OKCANCEL = 0x1;
inline constexpr uint32_t MB_ABORTRETRYIGNORE = 0x2;
inline constexpr uint32_t MB_YESNOCANCEL = 0x3;
inline constexpr uint32_t MB_YESNO = 0x4;
inline constexpr uint32_t MB_RETRYCANCEL = 0x5;
// Icons.
inline constexpr uint32_t MB_ICONERROR = 0x10;  // also the "stop" icon
inline constexpr uint32_t MB_ICONQUESTION = 0x20;
inline constexpr uint32_t MB_ICONWARNING = 0x30;
inline constexpr uint32_t MB_ICONINFORMATION = 0x40;
// Default button: the second one (No of MB_YESNO) is the one Enter presses.
inline constexpr uint32_t MB_DEFBUTTON2 = 0x100;
// Answers.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

class IMessageBox {
public:
    virtual ~IMessageBox() = default;
    // Shows the box and waits for the user's answer. On the GUI thread it runs modally in
    // place; other threads wait while the GUI thread shows it (starting that thread if needed).
    virtual int Show(WindowHandle owner, const std::string& text, const std::string& caption, uint32_t type) = 0;
    // Shows the box without waiting for it, for callers that hold locks; the answer is dropped.
    virtual void ShowAsync(WindowHandle owner, const std::string& text, const std::string& caption,
                           uint32_t type) = 0;
};

// The process's message box: the Qt one unless another was installed.
IMessageBox& GetMessageBox();
// Installs a replacement (tests: ScriptedMessageBox); null restores the Qt one. The caller keeps
// ownership and keeps it alive while installed.
void SetMessageBox(IMessageBox* box);

// The answer of a box closed without a choice: IDCANCEL where it has a Cancel button, else IDNO
// (Yes/No), IDABORT (Abort/Retry/Ignore) or IDOK (OK).
int CancelAnswerOf(uint32_t type);

// Once the program is asked to quit (a quit signal) nobody is there to answer: every open box and
// every box shown later answers its cancel answer, and open modal loops end as if their window
// were closed. Any thread; there is no way back. The Qt box honours it; test doubles answer from
// their script anyway.
void CancelAllQuestions();
// True once CancelAllQuestions ran: whatever would wait for the user answers at once instead.
bool AreQuestionsCancelled();

inline int MessageBox(WindowHandle owner, const std::string& text, const std::string& caption, uint32_t type) {
    return GetMessageBox().Show(owner, text, caption, type);
}

}  // namespace platform::ui
