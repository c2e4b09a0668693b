#pragma once
// Installs the video context's factory entries for the source kinds of this library (webcams,
// media files, windows, monitors) and the webcam-list refresh. The program calls it once at start, before any scene.
namespace vcapture {
void RegisterSourceKinds();
}
