#pragma once
// Number parsing that ignores the process locale and reads a leading number the way the C
// library's strtol/strtod do: leading blanks skipped, stops at the first character that does
// not fit, 0 when there is no number.
#include <cstdint>

// Base 10; values beyond 32 bits saturate at INT32_MIN / INT32_MAX.
int32_t ParseIntPrefix(const char* text);
// A decimal floating-point number rounded to 32 bits.
float ParseFloatPrefix(const char* text);
// Truncation toward zero; NaN and values outside 32 bits give INT32_MIN (the processor's
// "integer indefinite"), never undefined behaviour.
int32_t TruncateToInt32(float value);
