/*
 * Keeps the restream settings and two backend addresses behind one mutex. Each function locks for
 * its whole body and the getters return copies, so no reference to the shared fields gets out. A
 * URL from the settings takes precedence over the default address until ClearRestreamSettings
 * empties it.
 */
#include "broadcast/restream_state.h"

#include <mutex>

namespace bcast {
namespace {

struct RestreamState {
    std::mutex lock;  // every field below
    bool settingsPresent = false;
    StreamSettings settings;
    std::string baseAddress;  // empty: the default address
    std::string defaultAddress;
};

// Read by engine threads that may outlive static destruction: made once, never destroyed.
RestreamState& State() {
    static RestreamState* state = new RestreamState;
    return *state;
}

}  // namespace

void ClearRestreamSettings() {
    std::lock_guard<std::mutex> guard(State().lock);
    State().settingsPresent = false;
    State().baseAddress.clear();
}

void SetRestreamSettings(const StreamSettings& settings) {
    std::lock_guard<std::mutex> guard(State().lock);
    State().settingsPresent = true;
    State().settings = settings;
    // Settings without a URL leave the base address alone, so one from earlier settings still
    // applies unless ClearRestreamSettings ran in between.
    if (settings.url && !settings.url->empty()) State().baseAddress = *settings.url;
}

bool RestreamSettingsPresent() {
    std::lock_guard<std::mutex> guard(State().lock);
    return State().settingsPresent;
}

StreamSettings RestreamSettingsCopy() {
    std::lock_guard<std::mutex> guard(State().lock);
    return State().settings;
}

void SetRestreamDefaultAddress(std::string address) {
    std::lock_guard<std::mutex> guard(State().lock);
    State().defaultAddress = std::move(address);
}

std::string RestreamBaseAddress() {
    std::lock_guard<std::mutex> guard(State().lock);
    // Chosen anew on each call, so a default set later takes effect at once.
    return State().baseAddress.empty() ? State().defaultAddress : State().baseAddress;
}

}  // namespace bcast
