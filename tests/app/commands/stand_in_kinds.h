#pragma once
// Every real source kind, with web pages rendered by the link's stand-in renderer
// (tests/tools/fake_brovix) and IP cameras opened through the stand-in module
// (tests/video/sources/fake_trelcam): both start and run here. The real creators come back
// afterwards. Made before the application object and gone after it.
#include "platform/sys/folders.h"
#include "video/compositor/source_registry.h"
#include "video/sources/ip_camera_source.h"
#include "video/sources/source_kinds.h"
#include "video/sources/web_browser_source.h"

namespace kvtest {

struct StandInKinds {
    StandInKinds() {
        vcapture::RegisterSourceKinds();
        page = vcapture::RegisterSourceCreator(
            vcapture::kKindWebPage, [](vcapture::CVideoContext&, vcapture::CMMFLayer& layer) -> vcapture::ICaptureSource* {
                return new vcapture::CWebBrowserSource(layer, platform::sys::ExecutableFolder() / "fake_brovix");
            });
        camera = vcapture::RegisterSourceCreator(
            vcapture::kKindIpCamera, [](vcapture::CVideoContext&, vcapture::CMMFLayer& layer) -> vcapture::ICaptureSource* {
                return new vcapture::CIpCameraSource(layer, {KV_FAKE_TRELCAM});
            });
    }
    ~StandInKinds() {
        vcapture::RegisterSourceCreator(vcapture::kKindWebPage, page);
        vcapture::RegisterSourceCreator(vcapture::kKindIpCamera, camera);
    }
    StandInKinds(const StandInKinds&) = delete;
    StandInKinds& operator=(const StandInKinds&) = delete;

    vcapture::SourceCreator page = nullptr;
    vcapture::SourceCreator camera = nullptr;
};

}  // namespace kvtest
