/*
 * Gives the process one scratch folder, made on the first request and shared through a file-level
 * path by everything after it. Writing an input asks for that folder itself, so the environment is
 * redirected before the first file is written. A failure to make the folder or write a file aborts
 * the run.
 */
#include "tests/fuzz/fuzz_support.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <system_error>

namespace kvfuzz {
namespace {

std::filesystem::path g_home;

void RemoveScratchHome() {
    std::error_code ec;
    std::filesystem::remove_all(g_home, ec);
}

}  // namespace

const std::filesystem::path& UseScratchHome() {
    if (!g_home.empty()) return g_home;
    // Memory-backed when the machine has it: many targets write every input to a file.
    std::string pattern = (access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + std::string("/kv-fuzz-XXXXXX");
    if (!mkdtemp(pattern.data())) {
        std::perror("kv-fuzz: mkdtemp");
        std::abort();
    }
    // mkdtemp has replaced the X's in place, so pattern now holds the real name.
    g_home = pattern;
    setenv("HOME", g_home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (g_home / ".config").c_str(), 1);
    setenv("XDG_DATA_HOME", (g_home / ".local/share").c_str(), 1);
    std::atexit(RemoveScratchHome);
    return g_home;
}

std::filesystem::path WriteScratchFile(const std::filesystem::path& file, const uint8_t* data, size_t size) {
    const std::filesystem::path path = UseScratchHome() / file;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    // Flushing here brings a failed write to light before a parser reads a truncated file.
    if (!out.flush()) {
        std::perror("kv-fuzz: writing the input");
        std::abort();
    }
    return path;
}

}  // namespace kvfuzz
