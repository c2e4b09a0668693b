#pragma once
// The layer bar's add-source flows for captured screens and windows and for image, video and
// slideshow files: each opens its picker or file chooser modally, sends one add action with the
// user's choice and brings the media list up to date with the new layer selected (the core has
// written its id into the record; a refused add leaves it empty, so nothing is selected). A
// cancelled picker or chooser adds nothing. The bar itself tells the scene bar afterwards. UI
// thread only.
namespace ui {

class CLayerBar;

// More than one monitor on offer: "Add Screen Capture"; a choice naming no monitor adds nothing.
void PickAndAddScreen(CLayerBar& bar);
// "Add Window Capture"; "Add" always sends the result, and the core refuses a handle of 0.
void PickAndAddWindow(CLayerBar& bar);
void AddImageFile(CLayerBar& bar);
// The core adds the file's sound too, so both lists are rebuilt.
void AddVideoFile(CLayerBar& bar);
// One image source showing the chosen files in the chosen order, four seconds each.
void AddSlideshow(CLayerBar& bar);

}  // namespace ui
