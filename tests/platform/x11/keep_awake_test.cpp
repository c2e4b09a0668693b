#include "platform/x11/keep_awake.h"

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

namespace {

TEST(KeepAwake, HoldsTheScreenSaverOnlyWhereThereIsAServer) {
    {
        platform::x11::KeepAwake first;
        EXPECT_TRUE(first.Holding());
        // A second film at the same time holds it too.
        platform::x11::KeepAwake second;
        EXPECT_TRUE(second.Holding());
    }
    // Another one after both ended.
    EXPECT_TRUE(platform::x11::KeepAwake().Holding());

    const std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    for (const char* unreachable : {"", ":9999"}) {
        SCOPED_TRACE(unreachable);
        setenv("DISPLAY", unreachable, 1);
        EXPECT_FALSE(platform::x11::KeepAwake().Holding());
    }
    setenv("DISPLAY", display.c_str(), 1);
}

}  // namespace
