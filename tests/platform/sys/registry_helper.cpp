// A second process for the registry store tests: reads and writes the user's store the way the
// program does, so the tests see what survives between processes.
//   registry_helper read-string NAME          prints the value; exit 1 when missing
//   registry_helper write-string NAME VALUE
//   registry_helper write-many PREFIX COUNT   writes PREFIX0..PREFIX<COUNT-1> as words
//   registry_helper write-loop NAME SIZE      rewrites NAME with SIZE 'A's, then 'B's, ... forever
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/sys/registry_store.h"

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    std::string command = argv[1];
    auto store = platform::sys::RegistryStore::ForUser();
    if (command == "read-string") {
        auto value = store.ReadString(argv[2]);
        if (!value) return 1;
        std::fwrite(value->data(), 1, value->size(), stdout);
        return 0;
    }
    if (command == "write-string" && argc == 4) return store.WriteString(argv[2], argv[3]) ? 0 : 1;
    if (command == "write-many" && argc == 4) {
        int count = std::atoi(argv[3]);
        for (int i = 0; i < count; ++i)
            if (!store.WriteDword(argv[2] + std::to_string(i), static_cast<uint32_t>(i))) return 1;
        return 0;
    }
    if (command == "write-loop" && argc == 4) {
        size_t size = static_cast<size_t>(std::atol(argv[3]));
        std::puts("started");
        std::fflush(stdout);
        for (char c = 'A';; c = c == 'A' ? 'B' : 'A') store.WriteString(argv[2], std::string(size, c));
    }
    return 2;
}
