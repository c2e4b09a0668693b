// The add-plug-in-source handler: the loaded plug-in named by the record shows either pictures it
// pushes itself (image plug-ins) or the page whose address it gives (web plug-ins).
#include <string>

#include "app/app.h"
#include "app/commands/add_source_steps.h"
#include "app/plugin_frames.h"
#include "base/kv_except.h"
#include "base/logfile.h"
#include "base/param.h"
#include "video/compositor/layer.h"
#include "video/compositor/source_registry.h"
#include "video/compositor/video_context.h"
#include "video/sources/external_video_source.h"

namespace kestrava {

namespace {

enum : int32_t { kImagePluginType = 1, kWebPluginType = 2 };

// The first value under the key counts. A missing key and a key with an empty list both give an
// empty id, and the emptiness test must come before front(), which needs an element.
std::string ExternalIdOf(const SourceDesc& request) {
    const auto found = request.properties.find("external_id");
    return found == request.properties.end() || found->second.empty() ? std::string() : found->second.front();
}

}  // namespace

// A plug-in must match by name and by external id; a record without an external id matches only a
// plug-in whose own id is empty. With no match, or a matching plug-in but another record kind, the
// result is null and no message is shown.
vcapture::ICaptureSource* CApp::AddPluginSource(SourceDesc& request, vcapture::ICaptureContext* context,
                                                acapture::CAudioContext* audio) {
    const std::string externalId = ExternalIdOf(request);
    vcapture::ICaptureSource* source = nullptr;
    try {
        for (int32_t i = 0; i < plugins_.getPluginCount(); ++i) {
            plugin::IPluginInstance* candidate = plugins_.getPlugin(i);
            if (!candidate || candidate->getPluginName() != request.name || candidate->getPluginId() != externalId)
                continue;
            // Runs before the helper has checked the plug-in's interface and type, so a plug-in
            // that is then refused has been initialised too.
            candidate->init();
            if (request.kind == kSourceImagePlugin)
                source = AddImagePluginSource(candidate, request, context);
            else if (request.kind == kSourceWebPlugin)
                source = AddWebPluginSource(candidate, request, context, audio);
            // The first match ends the search even when its helper returned null.
            break;
        }
        if (source && !externalId.empty()) {
            capture::IParam param("external_id");
            param.setString(externalId);
            source->setParam(param);
        }
    } catch (const CKVExcept& e) {
        ShowAddError(e);
    }
    return source;
}

// The plug-in must both implement the image interface and report the image type, else nothing is
// created. After a failure further down, the source made so far is still returned.
vcapture::ICaptureSource* CApp::AddImagePluginSource(plugin::IPluginInstance* plugin, SourceDesc& request,
                                                     vcapture::ICaptureContext* context) {
    auto* image = dynamic_cast<plugin::IImageSourceInstance*>(plugin);
    if (!image || plugin->getType() != kImagePluginType) {
        g_logfile.PrintW("Couldn't add source: image source plugin module not loaded");
        return nullptr;
    }
    vcapture::ICaptureSource* source = nullptr;
    try {
        if (!context) context = GetActiveCaptureContext();
        if (context) source = context->createSource(vcapture::kKindExternal);
        if (!source) return nullptr;
        // The caller's record changes here: its kind becomes that of the created source. The
        // caller has already chosen its branch by then and leaves its loop afterwards.
        request.kind = CaptureTypeToSourceKind(source->getType());
        ApplyIdRule(request, *source);
        // Must follow ApplyIdRule: a record that came with an empty id has received the source's
        // id only there.
        plugin->setSourceId(request.id);
        image->setDataCallback(&ImagePluginCallback, this);
        int32_t width = 0, height = 0;
        image->getSourceSize(width, height);
        if (auto* external = dynamic_cast<vcapture::IExternalVideoSource*>(source)) external->setSize({width, height});
        source->setName(request.name.c_str());
        if (vcapture::CMMFLayer* layer = source->getLayer()) {
            // The fit uses the active scene's canvas, also when the source was created in another
            // context.
            PlaceByRecordOrFit(request, GetActiveCaptureContext(), *layer, {width, height});
            // The plug-in is opened under the source's id before the source starts. Without a
            // layer neither happens, and the source is returned unstarted.
            image->openSource(source->getId());
            source->start();
        }
    } catch (const CKVExcept& e) {
        ShowAddError(e);
    }
    return source;
}

vcapture::ICaptureSource* CApp::AddWebPluginSource(plugin::IPluginInstance* plugin, const SourceDesc& request,
                                                   vcapture::ICaptureContext* context, acapture::CAudioContext* audio) {
    auto* web = dynamic_cast<plugin::IWebSourceInstance*>(plugin);
    if (!web || plugin->getType() != kWebPluginType) {
        g_logfile.PrintW("Couldn't add source: web source plugin module not loaded");
        return nullptr;
    }
    try {
        // The caller's record stays as it was: the page's address is the plug-in's.
        SourceDesc page = request;
        page.path = web->getUrl();
        return AddUrl(page, context, audio);
    } catch (const CKVExcept& e) {
        ShowAddError(e);
    }
    // Reached only after a caught exception.
    return nullptr;
}

}  // namespace kestrava
