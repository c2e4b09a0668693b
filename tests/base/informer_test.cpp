#include "base/informer.h"

#include <gtest/gtest.h>

namespace {

int64_t Record(uint32_t kind, void* payload, void* context) {
    auto* seen = static_cast<std::pair<uint32_t, void*>*>(context);
    *seen = {kind, payload};
    return 100 + kind;
}

}  // namespace

TEST(IInformer, SlotsAreIndependent) {
    capture::IInformer informer;
    int payload = 0;
    EXPECT_EQ(informer.Notify(1, &payload), 0);
    EXPECT_EQ(informer.Notify2(1, &payload), 0);

    std::pair<uint32_t, void*> first{}, second{};
    informer.SetCallback(Record, &first);
    EXPECT_EQ(informer.Notify(3, &payload), 103);
    EXPECT_EQ(first.first, 3u);
    EXPECT_EQ(first.second, &payload);
    EXPECT_EQ(informer.Notify2(4, nullptr), 0);  // the second slot is still empty

    informer.SetCallback2(Record, &second);
    EXPECT_EQ(informer.Notify2(5, nullptr), 105);
    EXPECT_EQ(second.first, 5u);
    EXPECT_EQ(first.first, 3u);

    informer.SetCallback(nullptr, nullptr);
    EXPECT_EQ(informer.Notify(6, nullptr), 0);
}
