/*
 * Wraps a plug-in module's exported functions as C++ objects. Construction runs in layers:
 * IPluginInstance opens the module and binds the common group, IPluginImpl binds the events and
 * triggers onLoad, and the concrete class binds its source group last. Each layer fills its
 * function pointers first and checks the interface id afterwards, and a shortfall raises
 * CKVExcept. The forwarding methods call those pointers without checking them, so they may be used
 * only once the matching bind has succeeded. Destruction runs the other way, with release called
 * while the module is still open.
 */
#include "video/sources/plugins/plugin_instances.h"

#include <cstring>

#include "base/kv_except.h"
#include "base/logfile.h"
#include "base/text.h"

namespace kestrava::plugin {

namespace {

// Looks exports up by their literal names and remembers whether any was missing.
class ExportBinder {
public:
    explicit ExportBinder(const IPluginModule& module) : module_(module) {}

    // The slot's own type decides the cast, so nothing here checks that the export really has that
    // signature. A missing export leaves its slot null and clears complete_, but binding goes on;
    // the caller asks complete() once after the last name.
    template <typename Function>
    void operator()(Function& slot, const char* name) {
        // Exports are looked up by qualified name, for example "kestrava::plugin::getType" for
        // "getType".
        const std::string full = std::string("kestrava::plugin::") + name;
        slot = reinterpret_cast<Function>(module_.findExport(full.c_str()));
        if (!slot) complete_ = false;
    }
    bool complete() const { return complete_; }

private:
    const IPluginModule& module_;
    bool complete_ = true;
};

// Compares the raw bytes, so two ids match only when the whole structure is identical.
bool SameId(const InterfaceId& a, const InterfaceId& b) { return std::memcmp(&a, &b, sizeof(InterfaceId)) == 0; }

void RequireModule(const IPluginModule* module, const char* message) {
    if (!module) throw CKVExcept("%s", message);
}

}  // namespace

IPluginInstance::IPluginInstance(const std::string& path, const ModuleOpener& open) : path_(path) {
    std::string reason;
    module_ = open(path, reason);
    if (!module_) throw CKVExcept("Can't load module: %s", reason.c_str());
    ExportBinder bind(*module_);
    bind(getPluginInterfaceId_, "getPluginInterfaceId");
    bind(getPluginId_, "getPluginId");
    bind(getPluginName_, "getPluginName");
    bind(getPluginProvider_, "getPluginProvider");
    bind(getPluginVersion_, "getPluginVersion");
    bind(getType_, "getType");
    bind(init_, "init");
    bind(release_, "release");
    const char* problem = nullptr;
    // The order matters: the id is read by calling a bound export, which may be null unless
    // complete() holds. The else keeps that call from being reached when an export is missing.
    if (!bind.complete())
        problem = "One or more plugin functionality is missing.";
    else if (!SameId(getPluginInterfaceId_(), kPluginInterfaceId))
        problem = "Plugin interface ID is invalid.";
    if (problem) {
        // The destructor does not run for an object that was never built.
        module_->close(reason);
        throw CKVExcept("%s", problem);
    }
}

IPluginInstance::~IPluginInstance() {
    std::string reason;
    // A refused close is only logged, since an exception leaving a destructor would end the
    // program.
    if (module_ && !module_->close(reason)) g_logfile.PrintW("Error while unloading \"%s\"", path_.c_str());
}

InterfaceId IPluginInstance::getPluginInterfaceId() { return getPluginInterfaceId_(); }
std::string IPluginInstance::getPluginId() { return ReadPluginText(getPluginId_()); }
std::string IPluginInstance::getPluginName() { return ReadPluginText(getPluginName_()); }
std::string IPluginInstance::getPluginProvider() { return ReadPluginText(getPluginProvider_()); }
Version IPluginInstance::getPluginVersion() { return getPluginVersion_(); }
int32_t IPluginInstance::getType() { return getType_(); }
void IPluginInstance::init() { init_(); }
void IPluginInstance::release() { release_(); }

InterfaceId IEventsInstance::getEventsInterfaceId() { return getEventsInterfaceId_(); }
void IEventsInstance::onLoad() { onLoad_(); }
void IEventsInstance::onUnload() { onUnload_(); }
void IEventsInstance::onCanvasSize(int32_t width, int32_t height) { onCanvasSize_(width, height); }
void IEventsInstance::onPosition(int32_t x, int32_t y, int32_t width, int32_t height, const char16_t* sourceId) {
    // Only x, y and width are fixed parameters of OnPositionCall; height and sourceId travel
    // through its ellipsis. The compiler converts nothing to a declared type there, so both must
    // keep exactly the types the plug-in reads.
    onPosition_(x, y, width, height, sourceId);
}

void IEventsInstance::bind(const IPluginModule* module) {
    // Must come before the binder, which is built from the dereferenced pointer.
    RequireModule(module, "Cannot initialize events from NULL module.");
    ExportBinder bind(*module);
    bind(getEventsInterfaceId_, "getEventsInterfaceId");
    bind(onLoad_, "onLoad");
    bind(onUnload_, "onUnload");
    bind(onCanvasSize_, "onCanvasSize");
    bind(onPosition_, "onPosition");
    if (!bind.complete()) throw CKVExcept("One or more events functionality is missing.");
    if (!SameId(getEventsInterfaceId_(), kEventsInterfaceId)) throw CKVExcept("Events interface ID is invalid.");
    // Comes last, so a module with missing events or a wrong id never gets onLoad. IPluginImpl
    // calls this from its constructor, where virtual dispatch stops at IPluginImpl: an override of
    // onLoad in a class derived from it would not run.
    onLoad();
}

InterfaceId ISourceInstance::getSourceInterfaceId() { return getSourceInterfaceId_(); }
std::string ISourceInstance::getSourceName() { return ReadPluginText(getSourceName_()); }
// The plug-in writes straight into the caller's two variables through their addresses.
void ISourceInstance::getSourceSize(int32_t& width, int32_t& height) { getSourceSize_(&width, &height); }
void ISourceInstance::setCanvasSize(int32_t width, int32_t height) { setCanvasSize_(width, height); }
// The converted text is a temporary that lives until the call returns, so the pointer is valid for
// the plug-in only during the call. The same holds for closeSource and pauseSource.
void ISourceInstance::openSource(const std::string& sourceId) { openSource_(MultiByteToWideString(sourceId).c_str()); }
void ISourceInstance::closeSource(const std::string& sourceId) { closeSource_(MultiByteToWideString(sourceId).c_str()); }
void ISourceInstance::pauseSource(const std::string& sourceId, bool paused) {
    pauseSource_(MultiByteToWideString(sourceId).c_str(), paused);
}

void ISourceInstance::bind(const IPluginModule* module) {
    RequireModule(module, "Cannot initialize source from NULL module.");
    ExportBinder bind(*module);
    bind(getSourceInterfaceId_, "getSourceInterfaceId");
    bind(getSourceName_, "getSourceName");
    bind(getSourceSize_, "getSourceSize");
    bind(setCanvasSize_, "setCanvasSize");
    bind(openSource_, "openSource");
    bind(closeSource_, "closeSource");
    bind(pauseSource_, "pauseSource");
    if (!bind.complete()) throw CKVExcept("One or more source functionality is missing.");
    if (!SameId(getSourceInterfaceId_(), kSourceInterfaceId)) throw CKVExcept("Source interface ID is invalid.");
}

InterfaceId IImageSourceInstance::getImageInterfaceId() { return getImageInterfaceId_(); }
int32_t IImageSourceInstance::getImageFormat() { return getImageFormat_(); }
// Callback and user pointer are handed on as they are and no copy is kept here, so nothing in this
// class clears them later.
void IImageSourceInstance::setDataCallback(ImageCallback callback, void* user) { setDataCallback_(callback, user); }

void IImageSourceInstance::bind(const IPluginModule* module) {
    // The qualified call is needed because this bind hides the base one; unqualified, it would
    // call itself. It also rejects a null module, which makes the dereference on the next line
    // valid.
    ISourceInstance::bind(module);
    ExportBinder bind(*module);
    bind(getImageInterfaceId_, "getImageInterfaceId");
    bind(getImageFormat_, "getImageFormat");
    bind(setDataCallback_, "setDataCallback");
    if (!bind.complete()) throw CKVExcept("One or more image source functionality is missing.");
    if (!SameId(getImageInterfaceId_(), kImageInterfaceId)) throw CKVExcept("Image source interface ID is invalid.");
}

InterfaceId IWebSourceInstance::getWebInterfaceId() { return getWebInterfaceId_(); }
std::string IWebSourceInstance::getUrl() { return ReadPluginText(getUrl_()); }

void IWebSourceInstance::bind(const IPluginModule* module) {
    // Runs first for its null check as well as for the source group, as in the image variant.
    ISourceInstance::bind(module);
    ExportBinder bind(*module);
    bind(getWebInterfaceId_, "getWebInterfaceId");
    bind(getUrl_, "getUrl");
    if (!bind.complete()) throw CKVExcept("One or more web source functionality is missing.");
    if (!SameId(getWebInterfaceId_(), kWebInterfaceId)) throw CKVExcept("Web source interface ID is invalid.");
}

IPluginImpl::IPluginImpl(const std::string& path, const ModuleOpener& open) : IPluginInstance(path, open) {
    // If this throws, the IPluginImpl destructor does not run, so release is not called; the
    // finished IPluginInstance base still closes the module.
    IEventsInstance::bind(module());
}

// The call has to happen here, because release_ points into the module and the IPluginInstance
// destructor, which runs after this body, closes it.
IPluginImpl::~IPluginImpl() { release(); }

CImagePlugin::CImagePlugin(const std::string& path, const ModuleOpener& open) : IPluginImpl(path, open) {
    // The base is complete by now and onLoad has been called, so a failure here does run the
    // IPluginImpl destructor: the plug-in gets release and then its module is closed. The class
    // name is spelled out because bind is also inherited from the events group and would be
    // ambiguous.
    IImageSourceInstance::bind(module());
}

CWebPlugin::CWebPlugin(const std::string& path, const ModuleOpener& open) : IPluginImpl(path, open) {
    // Fails in the same way as the image plug-in: onLoad has already happened, and release follows
    // before the module is closed.
    IWebSourceInstance::bind(module());
}

}  // namespace kestrava::plugin
