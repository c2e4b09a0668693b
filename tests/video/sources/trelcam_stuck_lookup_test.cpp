// The IP-camera source when the module's worker is stuck in a name lookup, which no interrupt
// reaches: this program's own getaddrinfo stands in front of the C library's (the module's
// FFmpeg binds to it) and holds lookups of kStuckHost until the test lets them go.
#include <dlfcn.h>
#include <netdb.h>

#include <atomic>
#include <chrono>
#include <cstring>

#include <gtest/gtest.h>

#include "platform/sys/event.h"
#include "tests/tools/wait_for.h"
#include "video/compositor/layer.h"
#include "video/sources/ip_camera_source.h"

namespace {

constexpr const char* kStuckHost = "stuck.invalid";
std::atomic<int> g_stuckLookups{0};
platform::sys::Event g_letLookupsGo(true);

}  // namespace

extern "C" int getaddrinfo(const char* node, const char* service, const struct addrinfo* hints, struct addrinfo** result) {
    using Lookup = int (*)(const char*, const char*, const struct addrinfo*, struct addrinfo**);
    static const auto real = reinterpret_cast<Lookup>(::dlsym(RTLD_NEXT, "getaddrinfo"));
    if (node && std::strcmp(node, kStuckHost) == 0) {
        ++g_stuckLookups;
        g_letLookupsGo.Wait();
        return EAI_NONAME;
    }
    return real(node, service, hints, result);
}

TEST(TrelcamStuckLookup, AStopLeavesAWorkerStuckInANameLookupBehindWithinItsBound) {
    {
        vcapture::CMMFLayer layer(nullptr);
        vcapture::CIpCameraSource source(layer, {KV_TRELCAM});
        source.setPath("rtsp://stuck.invalid:554/cam");
        source.start();
        ASSERT_TRUE(kvtest::WaitUntil([] { return g_stuckLookups.load() == 1; }));
        const auto began = std::chrono::steady_clock::now();
        source.stop();
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began);
        EXPECT_LT(ms.count(), 4000);
        EXPECT_FALSE(source.isRunning());
    }
    // The worker left behind runs on in the module, which the stop released (its next lookups
    // show it): the module's code must still be there.
    g_letLookupsGo.Set();
    EXPECT_TRUE(kvtest::WaitUntil([] { return g_stuckLookups.load() > 1; }));
    vcapture::CMMFLayer layer(nullptr);
    vcapture::CIpCameraSource source(layer, {KV_TRELCAM});
    source.setPath("rtsp://127.0.0.1:1/cam");
    EXPECT_FALSE(source.testConnection());
}
