#pragma once
// One named, typed setting of a source, layer, effect, renderer or audio input. Minimum, maximum
// and step only guide the editing controls; no setter clamps to them.
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "base/collection.h"

namespace capture {

using StringList = std::vector<std::string>;

class IParam : public ICollectable<IParam> {
public:
    enum Type : int32_t { kNone = 0, kInt = 1, kFloat = 2, kString = 3, kList = 4 };

    // Type 0, range INT_MIN..INT_MAX step 1, empty values. NULL throws.
    explicit IParam(const char* name);
    explicit IParam(const std::string& name) : IParam(name.c_str()) {}

    // Same type and value: string texts, lists element by element, otherwise the 32-bit words
    // bit for bit (so +0.0 and -0.0 differ). Names are not compared.
    bool isEqual(const IParam& other) const override;
    // Name, type, range and list; then the string when the other is a string, else the word.
    void assign(const IParam& other) override;

    const char* getName() const { return name_.c_str(); }
    int32_t getType() const { return type_; }
    // 4 for numbers, the text's length in bytes, the list's element count, 0 for none.
    int32_t getSize() const;
    void getList(StringList& list) const { list = list_; }
    // Copies the string with its terminating zero into buffer (length in bytes) and returns 0.
    // NULL throws; a length below 1 is returned unchanged. A text that does not fit is cut at a
    // character boundary, terminated, and the length it needs (size + 1) is returned.
    int32_t getValue(char* buffer, int32_t length) const;
    void getString(std::string& text) const { text = string_; }
    void getInt(int32_t& value) const { value = static_cast<int32_t>(word_); }
    void getFloat(float& value) const;
    void getRange(int32_t& minimum, int32_t& maximum, int32_t& step) const;

    void setList(const StringList& list);
    // NULL stores an empty text.
    void setString(const char* text);
    void setString(const std::string& text);
    void setFloat(float value);
    void setInt(int32_t value);
    void setRange(int32_t minimum, int32_t maximum, int32_t step);

private:
    std::string name_;
    int32_t type_ = kNone;
    int32_t minimum_ = std::numeric_limits<int32_t>::min();
    int32_t maximum_ = std::numeric_limits<int32_t>::max();
    int32_t step_ = 1;
    std::string string_;
    StringList list_;
    uint32_t word_ = 0;
};

}  // namespace capture
