#include "platform/sys/format.h"

#include <gtest/gtest.h>
#include <locale.h>

#include <string>

using platform::sys::Format;

TEST(Format, IgnoresProcessLocaleDecimalComma) {
    // Any installed locale with a decimal comma shows the point; without one the test still
    // checks plain formatting.
    const char* old = setlocale(LC_ALL, nullptr);
    std::string saved = old ? old : "C";
    setlocale(LC_ALL, "de_DE.UTF-8");
    EXPECT_EQ(Format("%f|%d|%s", 2.5, 7, "x"), "2.500000|7|x");
    setlocale(LC_ALL, saved.c_str());
}

TEST(Format, LongOutputIsComplete) {
    std::string big(2000, 'a');
    EXPECT_EQ(Format("<%s>", big.c_str()), "<" + big + ">");
}
