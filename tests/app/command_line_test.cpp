/*
 * Checks how the program's arguments are turned into the switches for installing and benchmarking.
 * A table pairs argument lists with the expected flags, and each row goes through
 * ReadCommandLine(). A second test covers ArgumentsOf(), which makes such a list from argc and
 * argv.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Case {
    std::vector<std::string> arguments;
    bool install;
    bool benchmark;
    // Has a default so that rows without the live-only switch can leave it out. That switch sets
    // benchmark as well, so its rows expect both.
    bool liveOnly = false;
};

}  // namespace

// A switch is a whole argument in any case, among any others; a path or word that only holds
// one is none (a path through an "installs" folder once started the installer).
TEST(CommandLine, SwitchesAreWholeArgumentsInAnyCase) {
    const std::vector<Case> cases = {
        {{"/install"}, true, false},
        {{"/INSTALL"}, true, false},
        {{"/InStAlL"}, true, false},
        {{"--x", "/Install", "now"}, true, false},
        {{"/benchmark"}, false, true},
        {{"/BENCHMARK"}, false, true},
        {{"x", "/Benchmark", "y"}, false, true},
        {{"/benchmark", "/install"}, true, true},
        {{}, false, false},
        {{""}, false, false},
        {{"install"}, false, false},
        {{"/instal"}, false, false},
        {{"benchmark"}, false, false},
        {{"/bench"}, false, false},
        {{"/home/ann/installs/project.xml"}, false, false},
        {{"/srv/benchmarks/run1"}, false, false},
        {{"/install/x"}, false, false},
        {{"x/install"}, false, false},
        {{"/install "}, false, false},
        {{"--x /Install now"}, false, false},
        {{"/benchmark.xml"}, false, false},
        {{"/benchmark-live-only"}, false, true, true},
        {{"x", "/BENCHMARK-Live-Only"}, false, true, true},
        {{"/benchmark-live"}, false, false},
        {{"/benchmark-live-only.xml"}, false, false},
    };
    for (const Case& c : cases) {
        std::string shown;
        // The brackets make the rows tell themselves apart in a failure: one empty argument shows
        // as [], no argument as nothing.
        for (const std::string& argument : c.arguments) shown += "[" + argument + "]";
        const CommandLine commandLine = ReadCommandLine(c.arguments);
        EXPECT_EQ(commandLine.install, c.install) << shown;
        EXPECT_EQ(commandLine.benchmark, c.benchmark) << shown;
        EXPECT_EQ(commandLine.benchmarkLiveOnly, c.liveOnly) << shown;
    }
}

TEST(CommandLine, ArgumentsLeaveOutTheProgramName) {
    // Writable arrays, because argv holds pointers to non-const characters. The blank in "two
    // words" must not split that argument.
    char program[] = "kestrava", first[] = "/install", second[] = "two words";
    char* argv[] = {program, first, second, nullptr};
    EXPECT_EQ(ArgumentsOf(3, argv), (std::vector<std::string>{"/install", "two words"}));
    EXPECT_TRUE(ArgumentsOf(1, argv).empty());
}
