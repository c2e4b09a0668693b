#pragma once
// The program's one log: "kestrava.log" in the user data folder, appended across runs,
// one line per call from any thread.
#include <cstddef>
#include <filesystem>
#include <mutex>

namespace utility {

class CLogfile {
public:
    // Opens kestrava.log in the user data folder. A log that cannot be opened (no data folder,
    // an unwritable one) says so in one line on stderr, the only place left to say it.
    CLogfile();
    // Opens the given file; an empty path leaves the log closed. A file that cannot be opened
    // says so in one line on stderr.
    explicit CLogfile(const std::filesystem::path& path);
    virtual ~CLogfile();
    CLogfile(const CLogfile&) = delete;
    CLogfile& operator=(const CLogfile&) = delete;

    // Raw bytes: no time prefix, no line end.
    virtual bool Write(const void* bytes, size_t count);
    // One line; the bytes of the text are written unchanged (cut at 4096 bytes).
    virtual bool PrintA(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // One line of UTF-8 text (cut at 4096 characters); malformed bytes become "?".
    virtual bool PrintW(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // One line written as it is, without formatting (a "%" stays a "%").
    virtual bool WriteString(const char* text);

    bool IsOpen() const { return fd_ >= 0; }
    const std::filesystem::path& Path() const { return path_; }

    static constexpr size_t kMaxKeptSize = 51200;
    static constexpr size_t kMaxLineLength = 4096;

private:
    void Open(const std::filesystem::path& path);
    bool WriteLine(const std::string& text);
    bool WriteAll(const char* data, size_t count);

    int fd_ = -1;
    std::filesystem::path path_;
    std::recursive_mutex lock_;
};

// Where the text of a log emptied at its opening is kept ("kestrava.log.1"), one run's worth,
// replaced at each emptying.
std::filesystem::path PreviousLogPath(const std::filesystem::path& log);

}  // namespace utility

// The global log, built before every other global of the program and destroyed after them.
extern utility::CLogfile g_logfile;
