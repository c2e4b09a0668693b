#pragma once
// The tables behind CApp::OnAction and CApp::OnCommand: which codes have a handler, what each
// reads, and which codes mark the project changed after a normal return. A code enters the
// handler table with its handler; a code without one does nothing (a command answers 1).
//
// A handler that throws CKVExcept has its text shown in a box captioned "Error" (error icon, no
// owner) and nothing logged; any other exception is shown the same way with its what() text or
// "Unknown error occurred". The mark is skipped then, and a command answers 1.
#include <cstdint>

namespace kestrava {

// The marking codes, whether or not their handler is present yet.
bool ActionMarksProject(uint32_t code);
bool CommandMarksProject(uint32_t code);

// Whether a handler is registered for the code (the table tests walk these).
bool HasActionHandler(uint32_t code);
bool HasCommandHandler(uint32_t code);

}  // namespace kestrava
