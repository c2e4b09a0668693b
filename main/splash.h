#pragma once
// The picture window that stands in the middle of the screen while the program starts.

// Shows it (client area 300 x 500 at 96 DPI, scaled by the screen's DPI); nothing while shown.
void ShowSplash();
// Removes it; nothing while none is shown.
void DestroySplash();
