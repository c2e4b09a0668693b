#pragma once
// The previews of single sources in the add-source dialogs: each (text, kind) owns a private
// 640x480 compositor context that belongs to no scene, shared by every window that previews the
// same source, and handed to the canvas thread for deletion when its preview stops.
#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "base/source_preview_desc.h"

namespace vcapture {
class ICaptureContext;
}

namespace kestrava {

class CSourcePreview {
public:
    CSourcePreview(const SourcePreviewDesc& request, vcapture::ICaptureContext* context)
        : request_(request), context_(context) {}
    ~CSourcePreview();
    CSourcePreview(const CSourcePreview&) = delete;
    CSourcePreview& operator=(const CSourcePreview&) = delete;

    vcapture::ICaptureContext& Context() { return *context_; }

private:
    SourcePreviewDesc request_;
    vcapture::ICaptureContext* context_;
};

// Keyed by the request's text, then its kind; the window is not part of the key.
// Drops the context's window renderers at once, while the windows' sinks can still be released.
void RemoveWindowRenderers(vcapture::ICaptureContext& context);

using SourcePreviewMap = std::map<std::pair<std::string, int32_t>, CSourcePreview>;

}  // namespace kestrava
