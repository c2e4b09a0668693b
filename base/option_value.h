#pragma once
// One value of an encoder option or a preset: a text kept beside a number, so that values read
// from files or dialogs as text compare with values built as numbers.
#include <cstdint>
#include <string>

class OptionValue {
public:
    enum Kind : int32_t { kEmpty = 0, kText = 1, kFloat = 2, kInt = 3 };

    OptionValue() = default;
    // Kind 1; the number is read from the text: a float when it holds a '.', else a base-10
    // integer (leading blanks skipped, 0 when there is no number). NULL gives an empty text.
    explicit OptionValue(const char* text);
    explicit OptionValue(const std::string& text) : OptionValue(text.c_str()) {}
    explicit OptionValue(int32_t value) { SetInt(value); }

    void SetInt(int32_t value);
    // The text is "%f" in the C locale (six decimals).
    void SetFloat(float value);

    // Refreshes the text from the number in place (kinds 0, 2, 3); other kinds keep their text.
    void ToString();
    // Kind 1 parses the text base 10, kind 2 truncates toward zero, kind 3 the number, else 0.
    int32_t ToInt() const;

    // Same kind: 0 never equal, 1 texts, 2 floats, 3 integers. Otherwise both texts are refreshed
    // with ToString (both operands change) and compared.
    bool operator==(OptionValue& other);

    // The number word read as an integer or as float bits.
    int32_t GetInt() const { return static_cast<int32_t>(number); }
    float GetFloat() const;

    std::string text;
    uint32_t number = 0;
    int32_t kind = kEmpty;
};
