/*
 * Switches are only ever turned on, so their order and repeats make no difference.
 */
#include "app/command_line.h"

#include "base/text.h"

CommandLine ReadCommandLine(const std::vector<std::string>& arguments) {
    CommandLine commandLine;
    for (const std::string& argument : arguments) {
        if (text::EqualsIgnoreCase(argument, "/install")) commandLine.install = true;
        if (text::EqualsIgnoreCase(argument, "/benchmark")) commandLine.benchmark = true;
        if (text::EqualsIgnoreCase(argument, "/benchmark-live-only"))
            commandLine.benchmark = commandLine.benchmarkLiveOnly = true;
    }
    return commandLine;
}

std::vector<std::string> ArgumentsOf(int argc, char** argv) {
    std::vector<std::string> arguments;
    // Index 0 is the program's name; an argc of 0 or 1 gives an empty list, and a null entry ends
    // it early.
    for (int i = 1; i < argc && argv[i]; ++i) arguments.emplace_back(argv[i]);
    return arguments;
}
