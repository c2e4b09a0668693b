#pragma once
// KV_VECTOR_CLONES marks a hot pixel loop to be built twice on x86-64: once for the baseline
// instruction set and once for AVX2, picked when the program loads. The baseline (SSE2) has no
// 32-bit minimum or unsigned 16-bit pack, and twice the lanes halve the running-sum loops.
// Not under ThreadSanitizer: the loader runs the picking code before the sanitizer has started,
// and its instrumented code crashes there.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#define KV_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define KV_VECTOR_CLONES
#endif
