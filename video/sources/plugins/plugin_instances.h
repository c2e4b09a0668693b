#pragma once
// The plug-in host's view of one loaded module, built group by group from its exports (see
// include/kestrava/plugin.h for the groups and their ids). Each group class binds its exports and
// checks its interface id, raising CKVExcept with the group's text when the module falls short;
// the operations call the exports. CImagePlugin and CWebPlugin are the two kinds of plug-in the
// manager keeps: each holds one reference to its module from construction to destruction, calls
// onLoad once when it is built and release once when it is destroyed, before the module goes.
// A failure while building one destroys what was already built the same way.
//
// The manager's lists and the application's add-source actions use them on the UI thread;
// nothing here locks.
#include <cstdint>
#include <memory>
#include <string>

#include <kestrava/plugin.h>
#include "video/sources/plugins/plugin_module.h"

namespace kestrava::plugin {

// The plug-in group, with the module it was bound from.
class IPluginInstance {
public:
    // Opens the module at the path and binds the plug-in group. Raises "Can't load module: "
    // with the loader's reason, "One or more plugin functionality is missing." or "Plugin
    // interface ID is invalid." (the module is given back then).
    IPluginInstance(const std::string& path, const ModuleOpener& open);
    // Gives the module back; a refusal is logged as "Error while unloading "<path>"".
    virtual ~IPluginInstance();
    IPluginInstance(const IPluginInstance&) = delete;
    IPluginInstance& operator=(const IPluginInstance&) = delete;

    virtual InterfaceId getPluginInterfaceId();
    virtual std::string getPluginId();
    virtual std::string getPluginName();
    virtual std::string getPluginProvider();
    virtual Version getPluginVersion();
    virtual int32_t getType();
    virtual void init();
    virtual void release();

    // The id of the source that shows this plug-in (set by the add-source action).
    void setSourceId(std::string id) { sourceId_ = std::move(id); }
    const std::string& getSourceId() const { return sourceId_; }
    const std::string& getPath() const { return path_; }

protected:
    const IPluginModule* module() const { return module_.get(); }

private:
    exports::getPluginInterfaceId getPluginInterfaceId_ = nullptr;
    exports::getPluginId getPluginId_ = nullptr;
    exports::getPluginName getPluginName_ = nullptr;
    exports::getPluginProvider getPluginProvider_ = nullptr;
    exports::getPluginVersion getPluginVersion_ = nullptr;
    exports::getType getType_ = nullptr;
    exports::init init_ = nullptr;
    exports::release release_ = nullptr;
    std::string sourceId_;
    std::string path_;
    std::unique_ptr<IPluginModule> module_;
};

// The events group.
class IEventsInstance {
public:
    virtual ~IEventsInstance() = default;
    virtual InterfaceId getEventsInterfaceId();
    virtual void onLoad();
    virtual void onUnload();
    virtual void onCanvasSize(int32_t width, int32_t height);
    void onPosition(int32_t x, int32_t y, int32_t width, int32_t height, const char16_t* sourceId);
    // Binds the group and calls onLoad. Raises "Cannot initialize events from NULL module.",
    // "One or more events functionality is missing." or "Events interface ID is invalid.".
    void bind(const IPluginModule* module);

private:
    exports::getEventsInterfaceId getEventsInterfaceId_ = nullptr;
    exports::onLoad onLoad_ = nullptr;
    exports::onUnload onUnload_ = nullptr;
    exports::onCanvasSize onCanvasSize_ = nullptr;
    // Called in the variadic form of the earlier public declaration: the same registers as the
    // five fixed arguments, plus the vector-register count a variadic plug-in function reads.
    using OnPositionCall = void (*)(int32_t x, int32_t y, int32_t width, ...);
    OnPositionCall onPosition_ = nullptr;
};

// The source group; source ids are the program's source id texts.
class ISourceInstance {
public:
    virtual ~ISourceInstance() = default;
    virtual InterfaceId getSourceInterfaceId();
    virtual std::string getSourceName();
    // The picture size the plug-in announces, as it answers it.
    virtual void getSourceSize(int32_t& width, int32_t& height);
    virtual void setCanvasSize(int32_t width, int32_t height);
    virtual void openSource(const std::string& sourceId);
    virtual void closeSource(const std::string& sourceId);
    virtual void pauseSource(const std::string& sourceId, bool paused);
    // Raises "Cannot initialize source from NULL module.", "One or more source functionality is
    // missing." or "Source interface ID is invalid.".
    void bind(const IPluginModule* module);

private:
    exports::getSourceInterfaceId getSourceInterfaceId_ = nullptr;
    exports::getSourceName getSourceName_ = nullptr;
    exports::getSourceSize getSourceSize_ = nullptr;
    exports::setCanvasSize setCanvasSize_ = nullptr;
    exports::openSource openSource_ = nullptr;
    exports::closeSource closeSource_ = nullptr;
    exports::pauseSource pauseSource_ = nullptr;
};

class IImageSource {
public:
    virtual ~IImageSource() = default;
    virtual InterfaceId getImageInterfaceId() = 0;
    virtual int32_t getImageFormat() = 0;
    virtual void setDataCallback(ImageCallback callback, void* user) = 0;
};

class IImageSourceInstance : public ISourceInstance, public IImageSource {
public:
    InterfaceId getImageInterfaceId() override;
    int32_t getImageFormat() override;
    void setDataCallback(ImageCallback callback, void* user) override;
    // The source group, then the image-source group: raises as ISourceInstance::bind, or "One or
    // more image source functionality is missing." or "Image source interface ID is invalid.".
    void bind(const IPluginModule* module);

private:
    exports::getImageInterfaceId getImageInterfaceId_ = nullptr;
    exports::getImageFormat getImageFormat_ = nullptr;
    exports::setDataCallback setDataCallback_ = nullptr;
};

class IWebSource {
public:
    virtual ~IWebSource() = default;
    virtual InterfaceId getWebInterfaceId() = 0;
    virtual std::string getUrl() = 0;
};

class IWebSourceInstance : public ISourceInstance, public IWebSource {
public:
    InterfaceId getWebInterfaceId() override;
    std::string getUrl() override;
    // As IImageSourceInstance::bind, with "One or more web source functionality is missing." and
    // "Web source interface ID is invalid.".
    void bind(const IPluginModule* module);

private:
    exports::getWebInterfaceId getWebInterfaceId_ = nullptr;
    exports::getUrl getUrl_ = nullptr;
};

// A plug-in with its events bound: built, it has had onLoad; destroyed, it calls release before
// its module is given back.
class IPluginImpl : public IPluginInstance, public IEventsInstance {
public:
    IPluginImpl(const std::string& path, const ModuleOpener& open);
    ~IPluginImpl() override;
};

// Type 1: pushes pictures through the frame callback.
class CImagePlugin final : public IPluginImpl, public IImageSourceInstance {
public:
    CImagePlugin(const std::string& path, const ModuleOpener& open);
};

// Type 2: names a web page.
class CWebPlugin final : public IPluginImpl, public IWebSourceInstance {
public:
    CWebPlugin(const std::string& path, const ModuleOpener& open);
};

}  // namespace kestrava::plugin
