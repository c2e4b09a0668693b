// Protected values of the project file ("kvsealed:" texts), opened with a fixed key so that the
// seeds sealed under it reach the cipher and its tag check.
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/sys/secret_box.h"
#include "project/protected_text.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    kvfuzz::UseScratchHome();
    // The key the seeds were sealed with: bytes 0 to 31.
    std::array<uint8_t, 32> key;
    for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<uint8_t>(i);
    const int fd = open(platform::sys::SecretKeyPath().c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0 || write(fd, key.data(), key.size()) != static_cast<ssize_t>(key.size())) std::abort();
    close(fd);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view value(reinterpret_cast<const char*>(data), size);
    kestrava::UnprotectText(value, "pass");
    kestrava::UnprotectText(value, "key");
    return 0;
}
