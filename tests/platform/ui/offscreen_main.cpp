// Qt runs without a display in these tests.
#include <cstdlib>

namespace {
const bool kOffscreen = (setenv("QT_QPA_PLATFORM", "offscreen", 1), true);
}
