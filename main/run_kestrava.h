#pragma once
// The normal run of the program: the application object with its user interface, splash and
// keyboard, built, run and destroyed.

// Builds kestrava::CKestrava, logs "Running app", runs it and destroys it; Run's result.
int RunKestrava();
// What SIGTERM (end of the session) and SIGINT (Ctrl+C) do, called by platform::sys::QuitSignals:
// quit the way the menu's Quit does but without the save question, from wherever the program
// waits. An open question counts as its cancel answer, and questions asked later answer so too.
void QuitFromSignal();
