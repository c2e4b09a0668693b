/*
 * Answers the chat-settings commands from a public map, without a lock; the handlers keep this
 * object's address, so it must outlive their use.
 */
#include "tests/tools/fake_tip_settings.h"

#include "base/protocol/codes.h"

namespace kvtest {

FakeTipSettings::FakeTipSettings(FakeCore& core) {
    core.OnCommand<NotifyProviderMap>(kestrava::CMD_GET_CHAT_SETTINGS, [this](NotifyProviderMap& map) {
        map = providers;
        return 1;
    });
    core.OnCommand<NotifyProviderMap>(kestrava::CMD_SET_CHAT_SETTINGS, [this](NotifyProviderMap& map) {
        providers = map;
        ++sets;
        return 1;
    });
}

}  // namespace kvtest
