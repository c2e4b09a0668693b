/*
 * Resolves the id and kind of a record to a live source by a linear walk; one null check by the
 * caller covers every way of finding nothing.
 */
#include "app/commands/source_lookup.h"

#include <strings.h>

#include "base/source_desc.h"
#include "video/compositor/video_context.h"

namespace kestrava {

vcapture::ICaptureSource* FindVideoSource(vcapture::ICaptureContext* context, const std::string& id,
                                          std::optional<int32_t> kind, IdMatch match) {
    vcapture::CVideoSources* sources = context ? context->getSources() : nullptr;
    if (!sources) return nullptr;
    for (vcapture::ICaptureSource* source : capture::CollectionRange(*sources)) {
        if (!source) continue;
        // Source ids are UUID texts, so comparing ASCII letters without case is enough.
        const bool sameId = match == IdMatch::kExact ? id == source->getId()
                                                     : strcasecmp(id.c_str(), source->getId()) == 0;
        if (!sameId) continue;
        // The source's type is translated before comparing. A wrong kind only skips this source,
        // so a later one with the same id can still match.
        if (kind && CaptureTypeToSourceKind(source->getType()) != *kind) continue;
        return source;
    }
    return nullptr;
}

}  // namespace kestrava
