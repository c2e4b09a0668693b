#pragma once
// The project's tip-notification providers in a fake core for UI tests: CMD_GET_CHAT_SETTINGS
// (40) copies them into the record, CMD_SET_CHAT_SETTINGS (41) replaces them and counts.
//
//   kvtest::FakeTipSettings tips(rig.Core());
//   ... "Save and Close" in the tip dialog ...
//   EXPECT_EQ(tips.sets, 1);
#include "base/notify_provider.h"
#include "tests/tools/fake_core.h"

namespace kvtest {

class FakeTipSettings {
public:
    explicit FakeTipSettings(FakeCore& core);
    FakeTipSettings(const FakeTipSettings&) = delete;
    FakeTipSettings& operator=(const FakeTipSettings&) = delete;

    // The GUI thread's while a dialog runs, the test's otherwise.
    NotifyProviderMap providers;
    int sets = 0;
};

}  // namespace kvtest
