/*
 * Calls stop on the listed sources in turn, keeping them listed.
 */
#include "audio/audio_sources.h"

namespace acapture {

void CAudioSources::stopAll() {
    for (ICaptureSource* source : capture::CollectionRange(*this)) source->stop();
}

}  // namespace acapture
