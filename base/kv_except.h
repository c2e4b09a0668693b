#pragma once
// The application's exception: one formatted message of at most 1024 characters.
// Thrown by value, caught by reference.
#include <string>

class CKVExcept {
public:
    CKVExcept() = default;
    explicit CKVExcept(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // Formatted into at most 1024 bytes (the file classes' "%s: 0x%08X" messages).
    static CKVExcept CKVExceptA(const char* format, ...) __attribute__((format(printf, 1, 2)));
    // The message, then "\nFile: %s\nLine: %d" as far as it fits.
    static CKVExcept CKVExceptAt(int line, const char* file, const char* format, ...)
        __attribute__((format(printf, 3, 4)));

    const char* Message() const { return text_.c_str(); }

    static constexpr size_t kMaxLength = 1024;

private:
    std::string text_;
};

// Throws a CKVExcept that names this source file and line.
#define KV_THROW_AT(...) throw CKVExcept::CKVExceptAt(__LINE__, __FILE__, __VA_ARGS__)
