#pragma once
// The open-file choosers of the layer bar's image, video and slideshow entries, over the
// installed chooser (platform/ui/choosers.h) with the main window as owner. Each returns 1 when
// the user chose and 2 when the chooser was cancelled or failed; a cancel leaves the record or
// list untouched. UI thread only.
#include <string>
#include <vector>

#include "base/source_desc.h"

namespace ui {

inline constexpr int kChosen = 1;
inline constexpr int kNotChosen = 2;

// Path = the full path, name = the file's name, id emptied so the core makes a new one; the
// image chooser also sets kind 3.
int ChooseImageFile(SourceDesc& record);
int ChooseVideoFile(SourceDesc& record);
// One or more images; the list is replaced by their full paths in the order chosen.
int ChooseImageFiles(std::vector<std::string>& paths);
// A look-up table (.cube or a .png strip); the full path, or an empty text when cancelled.
std::string ChooseLutFile();

}  // namespace ui
