#pragma once
// The plug-in interface of Kestrava: what a plug-in module (a shared object in a "plugins" folder)
// exports so that the program can load it, and what the program hands back to it. The program
// looks in the per-user data folder's "plugins" folder first ($XDG_DATA_HOME/Kestrava/plugins),
// then in the "plugins" folder beside its executable; every "*.so" there is tried once at start.
//
// A plug-in exports plain functions under literal names "kestrava::plugin::<function>" (the two
// colons belong to the name; nothing is mangled). Write each function with C linkage and any name,
// then export it under its fixed name with KESTRAVA_PLUGIN_EXPORT, which also checks its
// signature:
//
//   #include <kestrava/plugin.h>
//   extern "C" int32_t my_get_type() { return kestrava::plugin::kImageSource; }
//   KESTRAVA_PLUGIN_EXPORT(getType, my_get_type)
//
// The exports form five groups; each group has a function answering its interface id, and the
// program accepts a group only when that id matches (compared byte for byte). Every plug-in
// provides the plug-in, events and source groups; an image-source plug-in (type 1) also the
// image-source group, a web-source plug-in (type 2) also the web-source group. A module that
// misses any of them, or answers a wrong id, is not loaded; one whose getType answers another
// type is passed over silently.
//
// Texts are NUL-terminated UTF-16 (char16_t). A text the plug-in returns must outlive the call
// (a static or a member): the program copies it at once, at most 4096 code units. The program calls
// the plug-in from its own threads; an image-source plug-in calls the frame callback from any
// thread of its own, as long as it is not released.
#include <stddef.h>
#include <stdint.h>

namespace kestrava::plugin {

// 16 bytes in the layout of a GUID: a little-endian 32-bit, two 16-bit fields, then 8 bytes.
struct InterfaceId {
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    uint8_t data4[8];
};
static_assert(sizeof(InterfaceId) == 16, "an interface id is 16 bytes");

// {A434FC43-EED2-4EAE-A792-4B92CD916FA1}
inline constexpr InterfaceId kPluginInterfaceId{0xA434FC43, 0xEED2, 0x4EAE, {0xA7, 0x92, 0x4B, 0x92, 0xCD, 0x91, 0x6F, 0xA1}};
// {7442FD68-30F1-4D19-97C2-8003014468FD}
inline constexpr InterfaceId kEventsInterfaceId{0x7442FD68, 0x30F1, 0x4D19, {0x97, 0xC2, 0x80, 0x03, 0x01, 0x44, 0x68, 0xFD}};
// {EFEDF7CC-0795-4C38-A749-DDEA80E9DF1A}
inline constexpr InterfaceId kSourceInterfaceId{0xEFEDF7CC, 0x0795, 0x4C38, {0xA7, 0x49, 0xDD, 0xEA, 0x80, 0xE9, 0xDF, 0x1A}};
// {D5FE39E8-2501-4D87-8379-E82AF98D2283}
inline constexpr InterfaceId kImageInterfaceId{0xD5FE39E8, 0x2501, 0x4D87, {0x83, 0x79, 0xE8, 0x2A, 0xF9, 0x8D, 0x22, 0x83}};
// {ACAF8AD1-D7B3-4B6C-A374-E79A718906F0}
inline constexpr InterfaceId kWebInterfaceId{0xACAF8AD1, 0xD7B3, 0x4B6C, {0xA3, 0x74, 0xE7, 0x9A, 0x71, 0x89, 0x06, 0xF0}};

// Three one-byte parts, returned by value. Two modules with the same name and version are one
// plug-in: the first found is kept.
struct Version {
    uint8_t major;
    uint8_t minor;
    uint8_t patch;
};

// getType's answers.
enum PluginType : int32_t {
    kImageSource = 1,  // pushes pictures through the frame callback
    kWebSource = 2,    // names a web page that the program shows
};

// Picture formats of the frame callback: top-down rows, tightly packed.
enum ImageFormat : int32_t {
    kFormatBgr24 = 0,   // 3 bytes a pixel: blue, green, red
    kFormatBgra32 = 1,  // 4 bytes a pixel: blue, green, red, alpha
};

// The largest width or height the program takes in a picture; larger ones are refused.
inline constexpr uint64_t kMaxPictureSide = 16384;

// The frame callback an image-source plug-in receives through setDataCallback: one call a
// picture, for the source the program named through openSource, with the user pointer given
// alongside the callback. The pixels are only read, and only during the call. Pictures for a
// source that is not in the scene shown, and calls with a null id or pixels, a zero side, a side
// over kMaxPictureSide or another format, change nothing. Answers 0 after an error; otherwise
// the answer means nothing.
using ImageCallback = int32_t (*)(const char16_t* sourceId, int32_t format, const void* pixels, uint64_t width,
                                  uint64_t height, void* user);

// The signature of every export, by its name.
namespace exports {
// plug-in group
using getPluginInterfaceId = InterfaceId (*)();
using getPluginId = const char16_t* (*)();
using getPluginName = const char16_t* (*)();
using getPluginProvider = const char16_t* (*)();
using getPluginVersion = Version (*)();
using getType = int32_t (*)();
using init = void (*)();     // before the program creates the plug-in's source
using release = void (*)();  // last call before the module is unloaded
// events group
using getEventsInterfaceId = InterfaceId (*)();
using onLoad = void (*)();  // once, right after the module was accepted
using onUnload = void (*)();
using onCanvasSize = void (*)(int32_t width, int32_t height);
// A layer showing a source was placed (every plug-in hears of every source's layer): its
// position, its size and the source id. Modules built against the earlier declaration
// `void (*)(int32_t, int32_t, int32_t, ...)` keep working unchanged: the five arguments travel
// as they did (the program calls in the variadic form, so such a module still reads width,
// height and the id with va_arg as int32_t, int32_t, const char16_t*), and their source still
// builds against this header.
using onPosition = void (*)(int32_t x, int32_t y, int32_t width, int32_t height, const char16_t* sourceId);
// source group; a source id is the id text of the program's source that shows the plug-in
using getSourceInterfaceId = InterfaceId (*)();
using getSourceName = const char16_t* (*)();
using getSourceSize = void (*)(int32_t* width, int32_t* height);  // the picture size it will push
using setCanvasSize = void (*)(int32_t width, int32_t height);
using openSource = void (*)(const char16_t* sourceId);   // start delivering for that source
using closeSource = void (*)(const char16_t* sourceId);  // the source was removed
using pauseSource = void (*)(const char16_t* sourceId, bool paused);
// image-source group
using getImageInterfaceId = InterfaceId (*)();
using getImageFormat = int32_t (*)();
using setDataCallback = void (*)(ImageCallback callback, void* user);
// web-source group
using getWebInterfaceId = InterfaceId (*)();
using getUrl = const char16_t* (*)();  // the page address
}  // namespace exports

namespace detail {
template <typename A, typename B>
inline constexpr bool kSameType = false;
template <typename A>
inline constexpr bool kSameType<A, A> = true;
// The earlier declaration each export may still have in a plug-in's source: its own, but for
// onPosition, which was declared variadic before its arguments were written out.
template <typename Export>
struct Earlier {
    using type = Export;
};
template <>
struct Earlier<exports::onPosition> {
    using type = void (*)(int32_t x, int32_t y, int32_t width, ...);
};
template <typename Function, typename Export>
inline constexpr bool kFits = kSameType<Function, Export> || kSameType<Function, typename Earlier<Export>::type>;
}  // namespace detail

}  // namespace kestrava::plugin

// Exports `function` (C linkage, not static, defined in the same file) under the literal name
// "kestrava::plugin::<name>". Use it at namespace scope, once per name; it fails to compile when
// the function's signature is not the export's. The name is a top-level assembler alias, so it is
// exported whatever the default visibility.
#define KESTRAVA_PLUGIN_EXPORT(name, function)                                                            \
    static_assert(::kestrava::plugin::detail::kFits<decltype(&function), ::kestrava::plugin::exports::name>,    \
                  "kestrava::plugin::" #name ": wrong signature");                                        \
    __asm__(".globl \"kestrava::plugin::" #name "\"\n\t"                                                    \
            ".type \"kestrava::plugin::" #name "\", @function\n\t"                                          \
            ".set \"kestrava::plugin::" #name "\", " #function);
