#pragma once
// Asks the process's mapped top-level window whose title starts with the prefix to close, as a window
// manager does (a WM_DELETE_WINDOW client message). False when no such window is mapped. Kept
// apart from the tests: Xlib's macros clash with GoogleTest's names.
bool CloseWindowLikeAWindowManager(long pid, const char* titlePrefix);
