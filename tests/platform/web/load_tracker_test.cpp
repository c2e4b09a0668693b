#include "platform/web/load_tracker.h"

#include <gtest/gtest.h>

using platform::web::LoadTracker;

namespace {

TEST(LoadTracker, ALoadEndNeedsItsStartAndCarriesItsDocumentsStatus) {
    LoadTracker loads;
    // The blank first document stopped before anyone listened to its start.
    EXPECT_FALSE(loads.Stopped("main"));
    loads.Started("main");
    loads.Started("sub");
    loads.DocumentStatus("main", 404);
    loads.DocumentStatus("elsewhere", 200);  // not loading: nothing
    EXPECT_EQ(loads.Stopped("sub"), 0) << "no document answer: an error page";
    EXPECT_EQ(loads.Stopped("main"), 404);
    EXPECT_FALSE(loads.Stopped("main")) << "one end per start";
    EXPECT_FALSE(loads.Stopped("elsewhere"));
    // A new start forgets the status of the load before it.
    loads.Started("main");
    loads.DocumentStatus("main", 200);
    loads.Started("main");
    EXPECT_EQ(loads.Stopped("main"), 0);
}

}  // namespace
