#pragma once
// The pixel size at which the canvas draws a text layer (plain and outlined): the format's size
// times this. Whatever sizes a text's box beforehand measures at the same size.
inline constexpr float kTextPixelsPerSize = 2.5f;
