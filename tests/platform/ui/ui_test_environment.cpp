// Qt runs without a display in these tests, and the GUI thread stops before the process exits.
#include <cstdlib>

#include "tests/platform/ui/ui_test_support.h"

namespace {
const bool kOffscreen = (setenv("QT_QPA_PLATFORM", "offscreen", 1), true);
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new kvtest::GuiThreadEnvironment);
}  // namespace
