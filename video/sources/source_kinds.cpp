/*
 * Ties each source kind to the function that creates it, so that the compositor can make sources
 * without naming their classes. Only function addresses are handed over here; no source is
 * created. A new kind of this library needs its own entry in the list.
 */
#include "video/sources/source_kinds.h"

#include "video/compositor/source_registry.h"
#include "video/sources/external_video_source.h"
#include "video/sources/full_screen_source.h"
#include "video/sources/image_file_source.h"
#include "video/sources/ip_camera_source.h"
#include "video/sources/notifier.h"
#include "video/sources/text_source.h"
#include "video/sources/video_file_source.h"
#include "video/sources/web_browser_source.h"
#include "video/sources/window_source.h"
#include "video/sources/webcam_list.h"
#include "video/sources/webcam_source.h"

namespace vcapture {

namespace {

// Adapts the webcam class to the creator signature: its constructor takes the layer alone, so the
// context goes unused. The new object leaves as a raw pointer, and whoever called the creator has
// to take care of it.
ICaptureSource* CreateWebcamSource(CVideoContext&, CMMFLayer& layer) { return new CMMFWebcamSource(layer); }

}  // namespace

void RegisterSourceKinds() {
    RegisterSourceCreator(kKindWebcam, &CreateWebcamSource);
    RegisterSourceCreator(kKindMediaFile, &CreateVideoFileSource);
    RegisterSourceCreator(kKindWindow, &CreateWindowSource);
    RegisterSourceCreator(kKindScreen, &CreateFullScreenSource);
    RegisterSourceCreator(kKindWebPage, &CreateWebBrowserSource);
    RegisterSourceCreator(kKindIpCamera, &CreateIpCameraSource);
    RegisterSourceCreator(kKindExternal, &CreateExternalVideoSource);
    RegisterSourceCreator(kKindImageFiles, &CreateImageFileSource);
    RegisterSourceCreator(kKindText, &CreateTextSource);
    RegisterSourceCreator(kKindNotifier, &CreateNotifier);
    // Not a creator: this hooks up the refresh of the webcam list, which goes through a
    // registration of its own.
    RegisterWebcamRefresher(&RefreshWebcams);
}

}  // namespace vcapture
