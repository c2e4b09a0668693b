#pragma once
// A scratch test whose process-wide preset store holds only the built-in presets before and after
// it, with the restream preset equal to the automatic one.
#include <cstddef>

#include "base/auto_lock.h"
#include "broadcast/preset_store.h"
#include "test_support.h"

namespace kvtest {

constexpr size_t kBuiltInPresets = 5;

class PresetStoreTest : public ScratchTest {
protected:
    void SetUp() override {
        ScratchTest::SetUp();
        ResetStore();
    }
    void TearDown() override {
        ResetStore();
        ScratchTest::TearDown();
    }
    static void ResetStore() {
        CAutoLock lock(StreamPresetLock());
        while (GetStreamPresets().size() > kBuiltInPresets) RemoveStreamPreset(kBuiltInPresets);
        SetRestreamPreset(GetStreamPresets()[0]);
        NameRestreamPreset();
    }
};

}  // namespace kvtest
