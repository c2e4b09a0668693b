// kestrava's arguments: the input split at NUL bytes, as the kernel hands argv over.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/command_line.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> arguments(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) arguments.emplace_back();
        else arguments.back() += static_cast<char>(data[i]);
    }
    std::vector<char*> argv{const_cast<char*>("kestrava")};
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    ReadCommandLine(ArgumentsOf(static_cast<int>(argv.size() - 1), argv.data()));
    return 0;
}
