// A plug-in built from the public header alone, in the variants the host tests load: the compile
// definitions below choose its name, version, type, picture format, one export left out, one
// group answering a wrong id and the earlier, variadic form of onPosition. It journals what the host calls (one line each, "<call> <name>") to
// the file named by KV_PLUGIN_JOURNAL, when set. Once a source is opened, a thread of its own
// pushes a 64x48 picture of one colour every 5 ms until the source is closed or the plug-in
// released.
#include <kestrava/plugin.h>

#include <atomic>
#include <cstdarg>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#define WIDE_TEXT(token) u## #token
#define WIDE_NAME(token) WIDE_TEXT(token)
#ifdef PLUGIN_NAME_TOKEN
#define PLUGIN_NAME WIDE_NAME(PLUGIN_NAME_TOKEN)
#else
#define PLUGIN_NAME u"Test plugin"
#endif
#ifndef PLUGIN_VERSION
#define PLUGIN_VERSION 1, 0, 0
#endif
#ifndef PLUGIN_TYPE
#define PLUGIN_TYPE 1
#endif
#ifndef PLUGIN_FORMAT
#define PLUGIN_FORMAT 1
#endif
#ifndef WRONG_ID
#define WRONG_ID none
#endif

using namespace kestrava::plugin;

namespace {

constexpr int32_t kWidth = 64;
constexpr int32_t kHeight = 48;

struct Delivery {
    std::mutex lock;
    ImageCallback callback = nullptr;
    void* user = nullptr;
    std::u16string sourceId;
    std::thread thread;
    std::atomic<bool> stop{false};
};

Delivery& TheDelivery() {
    static Delivery delivery;
    return delivery;
}

std::string Narrow(const char16_t* text) {
    std::string narrow;
    for (const char16_t* c = text; c && *c; ++c) narrow += char(*c);
    return narrow;
}

void Journal(const char* call) {
    const char* file = std::getenv("KV_PLUGIN_JOURNAL");
    if (!file) return;
    if (FILE* out = std::fopen(file, "a")) {
        std::fprintf(out, "%s %s\n", call, Narrow(PLUGIN_NAME).c_str());
        std::fclose(out);
    }
}

void Deliver(Delivery& delivery) {
    const int32_t format = PLUGIN_FORMAT;
    const size_t bytes = format == kFormatBgr24 ? 3 : 4;
    // Blue 200, green 100, red 50, opaque.
    std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * bytes);
    for (size_t i = 0; i < pixels.size(); i += bytes) {
        pixels[i] = 200;
        pixels[i + 1] = 100;
        pixels[i + 2] = 50;
        if (bytes == 4) pixels[i + 3] = 255;
    }
    while (!delivery.stop.load()) {
        {
            std::lock_guard<std::mutex> guard(delivery.lock);
            if (delivery.callback)
                delivery.callback(delivery.sourceId.c_str(), format, pixels.data(), kWidth, kHeight, delivery.user);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void StopDelivery() {
    Delivery& delivery = TheDelivery();
    delivery.stop.store(true);
    if (delivery.thread.joinable()) delivery.thread.join();
    delivery.stop.store(false);
}

constexpr InterfaceId kWrongId{0x01020304, 0x0506, 0x0708, {9, 10, 11, 12, 13, 14, 15, 16}};

// The group named by WRONG_ID answers kWrongId.
enum Group { none, plugin, events, source, image, web };
InterfaceId IdOf(Group group, const InterfaceId& right) { return group == WRONG_ID ? kWrongId : right; }

}  // namespace

extern "C" {

InterfaceId test_plugin_interface_id() { return IdOf(plugin, kPluginInterfaceId); }
const char16_t* test_plugin_id() { return u"test-plugin-id"; }
const char16_t* test_plugin_name() { return PLUGIN_NAME; }
const char16_t* test_plugin_provider() { return u"Kestrava tests"; }
Version test_plugin_version() { return {PLUGIN_VERSION}; }
int32_t test_type() { return PLUGIN_TYPE; }
void test_init() { Journal("init"); }
void test_release() {
    StopDelivery();
    Journal("release");
}

InterfaceId test_events_interface_id() { return IdOf(events, kEventsInterfaceId); }
void test_on_load() { Journal("onLoad"); }
void test_on_unload() { Journal("onUnload"); }
void test_on_canvas_size(int32_t, int32_t) {}
#ifdef VARIADIC_ON_POSITION
// Written against the earlier, variadic declaration: reads height and id with va_arg.
void test_on_position(int32_t x, int32_t y, int32_t width, ...) {
    va_list rest;
    va_start(rest, width);
    const int32_t height = va_arg(rest, int32_t);
    const char16_t* id = va_arg(rest, const char16_t*);
    va_end(rest);
#else
void test_on_position(int32_t x, int32_t y, int32_t width, int32_t height, const char16_t* id) {
#endif
    const std::string call = "onPosition " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(width) +
                             " " + std::to_string(height) + " " + Narrow(id);
    Journal(call.c_str());
}

InterfaceId test_source_interface_id() { return IdOf(source, kSourceInterfaceId); }
const char16_t* test_source_name() { return u"Test picture"; }
void test_source_size(int32_t* width, int32_t* height) {
    *width = kWidth;
    *height = kHeight;
}
void test_set_canvas_size(int32_t width, int32_t height) {
    const std::string call = "setCanvasSize " + std::to_string(width) + "x" + std::to_string(height);
    Journal(call.c_str());
}
void test_open_source(const char16_t* sourceId) {
    StopDelivery();
    Delivery& delivery = TheDelivery();
    {
        std::lock_guard<std::mutex> guard(delivery.lock);
        delivery.sourceId = sourceId ? sourceId : u"";
    }
    delivery.thread = std::thread(Deliver, std::ref(delivery));
}
void test_close_source(const char16_t* sourceId) {
    StopDelivery();
    Journal(("closeSource " + Narrow(sourceId)).c_str());
}
void test_pause_source(const char16_t* sourceId, bool paused) {
    Journal(("pauseSource " + Narrow(sourceId) + (paused ? " 1" : " 0")).c_str());
}

InterfaceId test_image_interface_id() { return IdOf(image, kImageInterfaceId); }
int32_t test_image_format() { return PLUGIN_FORMAT; }
void test_set_data_callback(ImageCallback callback, void* user) {
    Delivery& delivery = TheDelivery();
    std::lock_guard<std::mutex> guard(delivery.lock);
    delivery.callback = callback;
    delivery.user = user;
}

InterfaceId test_web_interface_id() { return IdOf(web, kWebInterfaceId); }
const char16_t* test_url() { return u"https://example.org/page"; }

}  // extern "C"

#ifndef OMIT_GET_PLUGIN_INTERFACE_ID
KESTRAVA_PLUGIN_EXPORT(getPluginInterfaceId, test_plugin_interface_id)
#endif
KESTRAVA_PLUGIN_EXPORT(getPluginId, test_plugin_id)
KESTRAVA_PLUGIN_EXPORT(getPluginName, test_plugin_name)
KESTRAVA_PLUGIN_EXPORT(getPluginProvider, test_plugin_provider)
KESTRAVA_PLUGIN_EXPORT(getPluginVersion, test_plugin_version)
KESTRAVA_PLUGIN_EXPORT(getType, test_type)
KESTRAVA_PLUGIN_EXPORT(init, test_init)
KESTRAVA_PLUGIN_EXPORT(release, test_release)
KESTRAVA_PLUGIN_EXPORT(getEventsInterfaceId, test_events_interface_id)
KESTRAVA_PLUGIN_EXPORT(onLoad, test_on_load)
#ifndef OMIT_ON_UNLOAD
KESTRAVA_PLUGIN_EXPORT(onUnload, test_on_unload)
#endif
KESTRAVA_PLUGIN_EXPORT(onCanvasSize, test_on_canvas_size)
KESTRAVA_PLUGIN_EXPORT(onPosition, test_on_position)
KESTRAVA_PLUGIN_EXPORT(getSourceInterfaceId, test_source_interface_id)
KESTRAVA_PLUGIN_EXPORT(getSourceName, test_source_name)
KESTRAVA_PLUGIN_EXPORT(getSourceSize, test_source_size)
KESTRAVA_PLUGIN_EXPORT(setCanvasSize, test_set_canvas_size)
KESTRAVA_PLUGIN_EXPORT(openSource, test_open_source)
KESTRAVA_PLUGIN_EXPORT(closeSource, test_close_source)
KESTRAVA_PLUGIN_EXPORT(pauseSource, test_pause_source)
#if PLUGIN_TYPE == 1
KESTRAVA_PLUGIN_EXPORT(getImageInterfaceId, test_image_interface_id)
KESTRAVA_PLUGIN_EXPORT(getImageFormat, test_image_format)
#ifndef OMIT_SET_DATA_CALLBACK
KESTRAVA_PLUGIN_EXPORT(setDataCallback, test_set_data_callback)
#endif
#endif
#if PLUGIN_TYPE == 2
KESTRAVA_PLUGIN_EXPORT(getWebInterfaceId, test_web_interface_id)
KESTRAVA_PLUGIN_EXPORT(getUrl, test_url)
#endif
