// ~/.config/user-dirs.dirs as any program of the desktop may have written it: the folders the
// snapshots, recordings and downloads go to.
#include <cstddef>
#include <cstdint>

#include "platform/sys/folders.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::filesystem::create_directories(kvfuzz::UseScratchHome() / ".config");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kvfuzz::WriteScratchFile(".config/user-dirs.dirs", data, size);
    platform::sys::PicturesFolder();
    platform::sys::VideosFolder();
    platform::sys::DownloadsFolder();
    return 0;
}
