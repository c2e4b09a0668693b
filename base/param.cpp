/*
 * Stores a value in one of three members: a string, a list, or a 32-bit word shared by integers
 * and floats. Each value setter records the type along with the value and leaves the other members
 * as they were. The value getters read their own member without checking the type, whereas
 * comparison and size go by it.
 */
#include "base/param.h"

#include <bit>
#include <cstring>

namespace capture {

IParam::IParam(const char* name) {
    if (!name) throw CKVExcept("IParam constructor called with NULL name.");
    name_ = name;
}

bool IParam::isEqual(const IParam& other) const {
    if (this == &other) return true;
    if (type_ != other.type_) return false;
    switch (type_) {
        case kString: return string_ == other.string_;
        case kList: return list_ == other.list_;
        default: return word_ == other.word_;
    }
}

void IParam::assign(const IParam& other) {
    if (this == &other) return;
    name_ = other.name_;
    type_ = other.type_;
    minimum_ = other.minimum_;
    maximum_ = other.maximum_;
    step_ = other.step_;
    list_ = other.list_;
    if (other.type_ == kString)
        string_ = other.string_;
    else
        word_ = other.word_;
}

int32_t IParam::getSize() const {
    switch (type_) {
        case kInt:
        case kFloat: return 4;
        case kString: return static_cast<int32_t>(string_.size());
        case kList: return static_cast<int32_t>(list_.size());
        default: return 0;
    }
}

int32_t IParam::getValue(char* buffer, int32_t length) const {
    if (!buffer) throw CKVExcept("IParam::getValue() : invalid parameter");
    if (length < 1) return length;
    // One byte is set aside for the terminating zero.
    size_t room = static_cast<size_t>(length) - 1;
    if (string_.size() <= room) {
        std::memcpy(buffer, string_.c_str(), string_.size() + 1);
        return 0;
    }
    // Cut before a UTF-8 continuation byte so the text stays whole characters.
    size_t n = room;
    while (n > 0 && (static_cast<unsigned char>(string_[n]) & 0xC0) == 0x80) --n;
    // With "aéé" (5 bytes) and length 3, room is 2. Byte 2 continues the first é, so n drops to 1,
    // "a" is copied and 6 is returned. Reading string_[n] stays in range because the text is
    // longer than room.
    std::memcpy(buffer, string_.data(), n);
    buffer[n] = '\0';
    return static_cast<int32_t>(string_.size() + 1);
}

// Reinterprets the bits without converting: after setInt(1) this gives a tiny fraction, not 1.0.
void IParam::getFloat(float& value) const { value = std::bit_cast<float>(word_); }

void IParam::getRange(int32_t& minimum, int32_t& maximum, int32_t& step) const {
    minimum = minimum_;
    maximum = maximum_;
    step = step_;
}

void IParam::setList(const StringList& list) {
    type_ = kList;
    list_ = list;
}

void IParam::setString(const char* text) {
    type_ = kString;
    // The null test comes first because building a std::string from a null pointer is undefined.
    string_ = text ? text : "";
}

void IParam::setString(const std::string& text) {
    type_ = kString;
    string_ = text;
}

void IParam::setFloat(float value) {
    type_ = kFloat;
    word_ = std::bit_cast<uint32_t>(value);
}

void IParam::setInt(int32_t value) {
    type_ = kInt;
    word_ = static_cast<uint32_t>(value);
}

// The three numbers are stored as given, with no check of their order, and the type is left alone.
void IParam::setRange(int32_t minimum, int32_t maximum, int32_t step) {
    minimum_ = minimum;
    maximum_ = maximum;
    step_ = step;
}

}  // namespace capture
