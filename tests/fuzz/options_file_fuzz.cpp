// The options file's whole load path: "options.xml" in the data folder, read as a start-up does.
#include <cstddef>
#include <cstdint>

#include "project/app_options.h"
#include "project/data_folder.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    kvfuzz::UseScratchHome();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kvfuzz::WriteScratchFile(kestrava::UserDataFile("options.xml"), data, size);
    CAppOptions options;  // loads the file
    options.saveAtExit = false;
    return 0;
}
