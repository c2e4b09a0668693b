/*
 * Starts or stops a scene's sources as a group, and on destruction stops them all before deleting
 * any.
 */
#include "video/compositor/video_sources.h"

namespace vcapture {

CVideoSources::~CVideoSources() {
    stopAll();
    clear();
}

void CVideoSources::stopAll() {
    for (ICaptureSource* source : capture::CollectionRange(*this)) source->stop();
}

void CVideoSources::startAll() {
    for (ICaptureSource* source : capture::CollectionRange(*this)) source->start();
}

}  // namespace vcapture
