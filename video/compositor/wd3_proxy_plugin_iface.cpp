/*
 * Turns the camera's yes-or-no answers into result codes, and hands a value back to the caller
 * only when the read succeeded.
 */
#include "video/compositor/wd3_proxy_plugin_iface.h"

#include "platform/sys/result_code.h"

namespace driver {

namespace {
uint32_t Result(bool done) { return done ? 0 : platform::sys::kResultFail; }
}  // namespace

uint32_t CWd3ProxyPluginIFace::SetControlValue(uint32_t value) { return Result(propertySet_.SetControlValue(value)); }

uint32_t CWd3ProxyPluginIFace::GetControlValue(uint32_t* value) {
    // Reads into a local that starts from the caller's value, so a refused read leaves *value
    // untouched; the pointer must not be null.
    uint32_t read = *value;
    const bool done = propertySet_.GetControlValue(read);
    if (done) *value = read;
    return Result(done);
}

uint32_t CWd3ProxyPluginIFace::GetOpenedFormats(uint32_t* mask) {
    uint32_t read = *mask;
    const bool done = propertySet_.GetOpenedFormats(read);
    if (done) *mask = read;
    return Result(done);
}

}  // namespace driver
