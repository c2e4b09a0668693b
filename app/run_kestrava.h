#pragma once
// The normal run of the program: the application object with its user interface, splash and
// keyboard, built, run and destroyed.

// Builds kestrava::CKestrava, logs "Running app", runs it and destroys it; Run's result.
int RunKestrava();
// SIGTERM (end of the session) and SIGINT (Ctrl+C) quit the way the menu's Quit does.
void InstallQuitSignals();
