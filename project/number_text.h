#pragma once
// Numbers as the project and options files hold them: decimal text that never depends on the
// process locale (the UI toolkit sets a locale that may use decimal commas).
#include <cstdint>
#include <string>
#include <string_view>

namespace kestrava {

// Signed decimal ('-' before negative numbers).
std::string FormatInt32(int32_t value);
std::string FormatUInt32(uint32_t value);
std::string FormatUInt64(uint64_t value);
// Six decimals, '.' as the separator ("%f").
std::string FormatFloat(double value);
// Two decimals, '.' as the separator ("%.2f").
std::string FormatFixed2(double value);

// Leading white space skipped, optional sign, base-10 digits; anything after them is ignored.
// No digits: std::invalid_argument; outside the signed 32-bit range: std::out_of_range. The
// errors carry the standard texts of the conversion each function stands for ("invalid stoi
// argument", "stoi argument out of range"; stoul and stof below).
int32_t ParseInt32(std::string_view text);
// The unsigned conversion of the C runtime on 32 bits: as ParseInt32, but a '-' negates modulo
// 2^32 (so "-1" is 0xFFFFFFFF) and the limit is the unsigned 32-bit range. Texts of stoul.
uint32_t ParseUInt32Wrapping(std::string_view text);
// As ParseUInt32Wrapping on 64 bits (modulo 2^64, the texts of stoull).
uint64_t ParseUInt64Wrapping(std::string_view text);
// A decimal floating-point number after leading white space; trailing text is ignored.
// Errors as ParseInt32 with the texts of stof; a value beyond the float range is out of range.
float ParseFloat(std::string_view text);

}  // namespace kestrava
