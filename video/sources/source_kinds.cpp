#include "video/sources/source_kinds.h"

#include "video/compositor/source_registry.h"
#include "video/sources/webcam_list.h"
#include "video/sources/webcam_source.h"

namespace vcapture {

namespace {

ICaptureSource* CreateWebcamSource(CVideoContext&, CMMFLayer& layer) { return new CMMFWebcamSource(layer); }

}  // namespace

void RegisterSourceKinds() {
    RegisterSourceCreator(kKindWebcam, &CreateWebcamSource);
    RegisterWebcamRefresher(&RefreshWebcams);
}

}  // namespace vcapture
