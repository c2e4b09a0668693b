# The fuzz build: every object compiled with the sanitizers and libFuzzer's coverage hooks, so the
# parsers and whatever they call are instrumented; only the fuzz programs get libFuzzer's main.
# Building just the fuzz programs (target kv_fuzz_targets) compiles only the sources they link.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "KV_BUILD_FUZZ needs clang (CC=clang CXX=clang++); scripts/fuzz sets it up")
endif()
set(KV_SANITIZERS -fsanitize=address,undefined -fno-sanitize-recover=undefined)
add_compile_options(-fsanitize=fuzzer-no-link ${KV_SANITIZERS} -fno-omit-frame-pointer)
add_link_options(${KV_SANITIZERS})
