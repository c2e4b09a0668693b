/*
 * Keeps an option's text beside one 32-bit word that holds either an integer or the bits of a
 * float. The numeric setters write the word and rebuild the text from it, while construction from
 * text parses the word out of the text.
 */
#include "base/option_value.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "base/parse_number.h"
#include "platform/sys/format.h"

OptionValue::OptionValue(const char* source) : text(source ? source : ""), kind(kText) {
    // "1.5" stores the float's bits, while "1e3" has no '.' and is read as the integer 1.
    if (text.find('.') != std::string::npos)
        number = std::bit_cast<uint32_t>(ParseFloatPrefix(text.c_str()));
    else
        number = static_cast<uint32_t>(ParseIntPrefix(text.c_str()));
}

void OptionValue::SetInt(int32_t value) {
    kind = kInt;
    number = static_cast<uint32_t>(value);
    ToString();
}

void OptionValue::SetFloat(float value) {
    kind = kFloat;
    number = std::bit_cast<uint32_t>(value);
    ToString();
}

float OptionValue::GetFloat() const { return std::bit_cast<float>(number); }

void OptionValue::ToString() {
    switch (kind) {
        case kEmpty: text.clear(); break;
        case kFloat: text = platform::sys::Format("%f", static_cast<double>(GetFloat())); break;
        case kInt: text = platform::sys::Format("%d", GetInt()); break;
        default: break;
    }
}

int32_t OptionValue::ToInt() const {
    switch (kind) {
        case kText: return ParseIntPrefix(text.c_str());
        case kFloat: return TruncateToInt32(GetFloat());
        case kInt: return GetInt();
        default: return 0;
    }
}

bool OptionValue::operator==(OptionValue& other) {
    if (kind == other.kind) {
        switch (kind) {
            case kEmpty: return false;
            case kText: return text == other.text;
            case kFloat: return GetFloat() == other.GetFloat();
            case kInt: return number == other.number;
            default: break;
        }
    }
    // Across kinds the spelling decides: integer 1 becomes "1" and float 1 becomes "1.000000", so
    // they differ.
    ToString();
    other.ToString();
    return text == other.text;
}
