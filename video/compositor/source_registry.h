#pragma once
// How the video context's factory makes sources of each kind. Each source kind registers its
// creator when its code joins the program; a kind without a creator makes no source.
#include <cstdint>

#include "video/compositor/capture_device_record.h"

namespace vcapture {

class CVideoContext;
class CMMFLayer;
class ICaptureSource;
class IWebcams;

// Source kinds the factory knows.
enum SourceKindCode : int32_t {
    kKindWebcam = 1,
    kKindMediaFile = 2,
    kKindImageFiles = 3,
    kKindWindow = 4,
    kKindScreen = 5,
    kKindText = 6,
    kKindIpCamera = 7,
    kKindWebPage = 8,
    kKindExternal = 9,
    kKindNotifier = 10,
};

// Constructs a source of the creator's kind that shows through the given layer (made by the
// factory, owned by the canvas) and sets up what the kind needs of the layer. May throw
// CKVExcept; nothing is added then.
using SourceCreator = ICaptureSource* (*)(CVideoContext& context, CMMFLayer& layer);

// Installs (or with null removes) the creator of a kind; returns the one it replaced.
SourceCreator RegisterSourceCreator(int32_t kind, SourceCreator creator);
SourceCreator FindSourceCreator(int32_t kind);

// Rebuilds the process-wide webcam list from a context's device cache, filling the cache first
// when it is empty. The webcam code installs it; returns the one it replaced.
using WebcamRefresher = IWebcams* (*)(CaptureDeviceMap& cache);
WebcamRefresher RegisterWebcamRefresher(WebcamRefresher refresher);
WebcamRefresher FindWebcamRefresher();

}  // namespace vcapture
