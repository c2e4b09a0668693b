#pragma once
// Why a picture file cannot become a layer, in words a user can act on. Asked before a picture
// source is made, so that a file that would show nothing adds no empty layer.
#include <optional>
#include <string>

namespace kestrava {

// Nothing when the file gives a picture as the picture source reads it (a ".gif" or ".webp" as an
// animation, anything else as a still); else one sentence naming what is wrong.
std::optional<std::string> PictureFileProblem(const std::string& path);

}  // namespace kestrava
