// The plug-in host reading what a module answers: interface ids, type, version, texts, announced
// sizes and the frame callback's arguments. The input plays one module, served through the host's
// module opener in place of the dynamic loader: which export it lacks, which groups answer a
// wrong id, its numbers, its texts (any UTF-16, lone surrogates included) and whether unloading
// fails. The host loads it twice (the second time it meets the duplicate rule), reads everything
// a loaded plug-in offers, reads one frame-callback call, and unloads.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <kestrava/plugin.h>

#include "base/kv_except.h"
#include "tests/fuzz/fuzz_support.h"
#include "video/sources/plugins/plugin_manager.h"
#include "video/sources/plugins/plugin_picture.h"

using namespace kestrava::plugin;

namespace {

// Takes values off the input; zeros once it runs out.
class Input {
public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    template <typename T>
    T take() {
        T value{};
        // A value that straddles the end gets the bytes that are left and zeros for the rest: with
        // 2 bytes left, an int32_t has its first 2 bytes from the input. used_ therefore never
        // passes size_.
        const size_t n = std::min(sizeof(T), size_ - used_);
        std::memcpy(&value, data_ + used_, n);
        used_ += n;
        return value;
    }
    // A text of up to 255 code units taken from the input, NUL added.
    std::u16string text() {
        // The first byte is the length in code units: 3 takes 6 more bytes. Units past the end of
        // the input become NUL, so a reader of c_str() sees a shorter text.
        std::u16string out(take<uint8_t>(), u'\0');
        for (char16_t& unit : out) unit = take<char16_t>();
        return out;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t used_ = 0;
};

// What the module answers this run.
struct Answers {
    // The same order as the array of right ids in the fuzz entry: plugin, events, source, image,
    // web.
    InterfaceId ids[5];
    int32_t type = 0;
    Version version{};
    std::u16string texts[5];  // id, name, provider, source name, address
    int32_t width = 0, height = 0;
    int32_t format = 0;
    bool closeFails = false;
    // Index into kExports of the export the module lacks, or -1 when it has them all.
    int missing = -1;
} g;

InterfaceId PluginId() { return g.ids[0]; }
InterfaceId EventsId() { return g.ids[1]; }
InterfaceId SourceId() { return g.ids[2]; }
InterfaceId ImageId() { return g.ids[3]; }
InterfaceId WebId() { return g.ids[4]; }
const char16_t* Id() { return g.texts[0].c_str(); }
const char16_t* Name() { return g.texts[1].c_str(); }
const char16_t* Provider() { return g.texts[2].c_str(); }
const char16_t* SourceName() { return g.texts[3].c_str(); }
const char16_t* Url() { return g.texts[4].c_str(); }
Version GetVersion() { return g.version; }
int32_t Type() { return g.type; }
int32_t Format() { return g.format; }
void Nothing() {}
void Size2(int32_t, int32_t) {}
void Position(int32_t, int32_t, int32_t, int32_t, const char16_t*) {}
// Hands out the sizes unfiltered, so negative and huge ones reach the host too.
void Announce(int32_t* width, int32_t* height) {
    *width = g.width;
    *height = g.height;
}
void OnSource(const char16_t*) {}
void Pause(const char16_t*, bool) {}
// Drops the callback, so no frame ever comes from the module. The end of the run calls
// ReadPluginPicture directly instead.
void Callback(ImageCallback, void*) {}

struct Export {
    const char* name;
    void* function;
};
// The casts to void* remove the function types, so the compiler cannot notice a signature that
// differs from what the host calls. Whoever changes a function above has to check it against the
// plug-in interface by hand.
const Export kExports[] = {
    {"kestrava::plugin::getPluginInterfaceId", reinterpret_cast<void*>(&PluginId)},
    {"kestrava::plugin::getPluginId", reinterpret_cast<void*>(&Id)},
    {"kestrava::plugin::getPluginName", reinterpret_cast<void*>(&Name)},
    {"kestrava::plugin::getPluginProvider", reinterpret_cast<void*>(&Provider)},
    {"kestrava::plugin::getPluginVersion", reinterpret_cast<void*>(&GetVersion)},
    {"kestrava::plugin::getType", reinterpret_cast<void*>(&Type)},
    {"kestrava::plugin::init", reinterpret_cast<void*>(&Nothing)},
    {"kestrava::plugin::release", reinterpret_cast<void*>(&Nothing)},
    {"kestrava::plugin::getEventsInterfaceId", reinterpret_cast<void*>(&EventsId)},
    {"kestrava::plugin::onLoad", reinterpret_cast<void*>(&Nothing)},
    {"kestrava::plugin::onUnload", reinterpret_cast<void*>(&Nothing)},
    {"kestrava::plugin::onCanvasSize", reinterpret_cast<void*>(&Size2)},
    {"kestrava::plugin::onPosition", reinterpret_cast<void*>(&Position)},
    {"kestrava::plugin::getSourceInterfaceId", reinterpret_cast<void*>(&SourceId)},
    {"kestrava::plugin::getSourceName", reinterpret_cast<void*>(&SourceName)},
    {"kestrava::plugin::getSourceSize", reinterpret_cast<void*>(&Announce)},
    {"kestrava::plugin::setCanvasSize", reinterpret_cast<void*>(&Size2)},
    {"kestrava::plugin::openSource", reinterpret_cast<void*>(&OnSource)},
    {"kestrava::plugin::closeSource", reinterpret_cast<void*>(&OnSource)},
    {"kestrava::plugin::pauseSource", reinterpret_cast<void*>(&Pause)},
    {"kestrava::plugin::getImageInterfaceId", reinterpret_cast<void*>(&ImageId)},
    {"kestrava::plugin::getImageFormat", reinterpret_cast<void*>(&Format)},
    {"kestrava::plugin::setDataCallback", reinterpret_cast<void*>(&Callback)},
    {"kestrava::plugin::getWebInterfaceId", reinterpret_cast<void*>(&WebId)},
    {"kestrava::plugin::getUrl", reinterpret_cast<void*>(&Url)},
};
constexpr int kExportCount = int(sizeof(kExports) / sizeof(kExports[0]));

// Holds no state: every module opened in a run answers from g, which is why "one" and "two" report
// the same plug-in id.
class ScriptedModule final : public IPluginModule {
public:
    void* findExport(const char* name) const override {
        // The missing export is passed over even when its name matches, so the lookup ends in null
        // as for an unknown name.
        for (int i = 0; i < kExportCount; ++i)
            if (i != g.missing && std::strcmp(kExports[i].name, name) == 0) return kExports[i].function;
        return nullptr;
    }
    bool close(std::string& error) override {
        if (g.closeFails) error = "refused";
        return !g.closeFails;
    }
};

std::unique_ptr<IPluginModule> OpenScripted(const std::string& path, std::string& error) {
    // The one path that fails to open, so that each run also takes the manager through a refused
    // load.
    if (path == "unloadable") {
        error = "no such module";
        return nullptr;
    }
    return std::make_unique<ScriptedModule>();
}

}  // namespace

// The host logs every module it loads: the log goes to a scratch data folder.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    kvfuzz::UseScratchHome();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The order of the takes from here on is the input's format. Adding, removing or moving one
    // changes what every saved input means.
    Input in(data, size);
    const InterfaceId right[5] = {kPluginInterfaceId, kEventsInterfaceId, kSourceInterfaceId, kImageInterfaceId,
                                  kWebInterfaceId};
    const uint8_t wrongIds = in.take<uint8_t>();
    // Bit i of the first byte makes group i answer an id from the input: 5 (binary 101) does so
    // for the plugin and source groups, and the others keep the right one.
    for (int i = 0; i < 5; ++i) g.ids[i] = (wrongIds >> i) & 1 ? in.take<InterfaceId>() : right[i];
    const uint8_t missing = in.take<uint8_t>();
    // The table has 25 entries, so 0 to 24 hide one export and 25 to 255 hide none. An input that
    // has run out gives 0, which hides the first.
    g.missing = missing < kExportCount ? missing : -1;
    g.type = in.take<int32_t>();
    g.version = in.take<Version>();
    g.closeFails = in.take<uint8_t>() & 1;
    // The module hands out pointers into these strings, so they have to stay unchanged until the
    // manager below is gone.
    for (std::u16string& text : g.texts) text = in.text();
    g.width = in.take<int32_t>();
    g.height = in.take<int32_t>();
    g.format = in.take<int32_t>();

    {
        CPluginManager manager({}, OpenScripted);
        manager.loadPlugin("one");
        manager.loadPlugin("two");
        manager.loadPlugin("unloadable");
        // A count of 0 is fine as well, since a module with a wrong id or a missing export may be
        // refused.
        if (manager.getPluginCount() > 1) __builtin_trap();  // the second is always a duplicate
        for (int32_t i = 0; i < manager.getPluginCount(); ++i) {
            IPluginInstance* plugin = manager.getPlugin(i);
            plugin->getPluginId();
            plugin->getPluginName();
            plugin->getPluginProvider();
            // The casts ask which interfaces the host gave this plug-in, and only those are read.
            if (auto* source = dynamic_cast<ISourceInstance*>(plugin)) {
                int32_t width = 0, height = 0;
                source->getSourceSize(width, height);
                source->getSourceName();
            }
            if (auto* image = dynamic_cast<IImageSource*>(plugin)) image->getImageFormat();
            if (auto* web = dynamic_cast<IWebSource*>(plugin)) web->getUrl();
        }
        // Unloading happens while g still holds this run's answers, so closeFails decides how each
        // close ends.
        manager.unloadAll();
    }

    const std::u16string sourceId = in.text();
    const int32_t format = in.take<int32_t>();
    // Taken as full 64-bit values, so sides far beyond kMaxPictureSide are tried too.
    const uint64_t width = in.take<uint64_t>();
    const uint64_t height = in.take<uint64_t>();
    // A single byte stands in for the whole picture whatever its size, so ReadPluginPicture may
    // pass the pointer on but not read width times height pixels through it.
    const uint8_t pixel = 0;
    PluginPicture picture;
    try {
        // An odd byte passes a null source id. A picture that is accepted must have both sides
        // between 1 and kMaxPictureSide; a refusal by returning false is accepted for any input.
        if (ReadPluginPicture(in.take<uint8_t>() & 1 ? nullptr : sourceId.c_str(), format, &pixel, width, height,
                              picture) &&
            (picture.width == 0 || picture.height == 0 || picture.width > kMaxPictureSide ||
             picture.height > kMaxPictureSide))
            __builtin_trap();
    } catch (const CKVExcept&) {
        // Throwing is allowed only when a side is over the limit. With both at kMaxPictureSide or
        // below, even at 0, the exception counts as a finding.
        if (width <= kMaxPictureSide && height <= kMaxPictureSide) __builtin_trap();
    }
    return 0;
}
