/*
 * Keeps named strings and 32-bit numbers in a small text file: a header line, then one "tag name
 * data" line per value. A change goes through Modify, which takes StoreLock, reads and parses the
 * file, applies the caller's change to the map and lets Commit swap in a new file. An existing
 * store is read without a lock, since the rename in Commit leaves a reader with either the old
 * text or the new. Failures come back as false or nullopt, without a reason.
 */
#include "platform/sys/registry_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <mutex>
#include <sstream>

#include "platform/sys/folders.h"

namespace platform::sys {
namespace fs = std::filesystem;
namespace {

// Parse compares this exactly, so a changed header makes existing stores count as damaged, and the
// next write then starts from no values.
constexpr char kHeader[] = "Kestrava registry 1";
constexpr char kStringTag[] = "sz";
constexpr char kDwordTag[] = "dword";
// Far beyond any real store; a larger file is not ours.
constexpr off_t kMaxFileSize = 1 << 20;

std::mutex& ProcessLock() {
    static std::mutex lock;
    return lock;
}

// Bytes that would break the line format are written as %XX.
std::string Escape(const std::string& text) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        // Space separates fields and newline ends a line, so both are escaped, and '%' too so that
        // decoding is unambiguous: "a b%" becomes "a%20b%25". Bytes from 0x80 up, as in UTF-8,
        // pass unchanged.
        if (c <= 0x20 || c == '%' || c == 0x7F) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Undoes Escape, but refuses raw spaces and control bytes, a cut escape such as "%4" and lowercase
// hex digits, so the caller can treat the line as damaged.
std::optional<std::string> Unescape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c <= 0x20 || c == 0x7F) return std::nullopt;
        if (c != '%') {
            out += static_cast<char>(c);
            continue;
        }
        if (i + 2 >= text.size()) return std::nullopt;
        int hi = HexDigit(text[i + 1]), lo = HexDigit(text[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return out;
}

// Reads the whole file; nullopt when it cannot be read, an empty text when it does not exist.
std::optional<std::string> ReadFile(const fs::path& file) {
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    // Only a missing file counts as an empty store. Another error, such as a symbolic link refused
    // by O_NOFOLLOW, gives nullopt, and Modify then stops before it replaces anything.
    if (fd < 0) return errno == ENOENT ? std::optional<std::string>(std::string()) : std::nullopt;
    struct stat st;
    std::optional<std::string> result;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxFileSize) {
        std::string text(static_cast<size_t>(st.st_size), '\0');
        size_t done = 0;
        while (done < text.size()) {
            ssize_t n = ::read(fd, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        text.resize(done);
        result = std::move(text);
    } else {
        result = std::string("not a store");  // parses as damaged: reads empty, next write replaces it
    }
    ::close(fd);
    return result;
}

bool WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Temporary file, fsync, rename over the store, fsync of the folder.
bool Commit(const fs::path& file, const std::string& text) {
    // The temporary name is fixed, so the caller must hold StoreLock or two writers would share
    // the file. It lies in the store's folder because rename cannot cross file systems.
    fs::path temp = file;
    temp += ".tmp";
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    // The data must reach the disk before the rename; otherwise a crash could leave the store's
    // name on an incomplete file.
    bool ok = WriteAll(fd, text) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(temp.c_str(), file.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    // The new store is already in place here, so a failed folder sync does not change the result.
    int dir = ::open(file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

// Holds the in-process lock and an exclusive flock on "<store>.lock" for its scope.
class StoreLock {
public:
    // The mutex is taken first and, as guard_ is destroyed after the destructor body, released
    // last. The flock is on a separate file because Commit replaces the store itself: a lock on
    // the old file would not stop a process that opens the new one.
    explicit StoreLock(const fs::path& file) : guard_(ProcessLock()) {
        std::error_code ec;
        fs::create_directories(file.parent_path(), ec);
        fs::path lockFile = file;
        lockFile += ".lock";
        fd_ = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd_ < 0) return;
        while (::flock(fd_, LOCK_EX) != 0) {
            if (errno != EINTR) {
                ::close(fd_);
                fd_ = -1;
                return;
            }
        }
    }
    ~StoreLock() {
        if (fd_ >= 0) ::close(fd_);  // closing releases the flock
    }
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;
    bool Held() const { return fd_ >= 0; }

private:
    std::lock_guard<std::mutex> guard_;
    int fd_ = -1;
};

}  // namespace

RegistryStore::RegistryStore(fs::path file) : file_(std::move(file)) {}

RegistryStore RegistryStore::ForUser() {
    fs::path folder = UserConfigFolder();
    return RegistryStore(folder.empty() ? fs::path() : folder / "registry");
}

std::string RegistryStore::Serialize(const Values& values) {
    std::string out = std::string(kHeader) + "\n";
    for (const auto& [name, value] : values) {
        if (const auto* text = std::get_if<std::string>(&value))
            out += std::string(kStringTag) + " " + Escape(name) + " " + Escape(*text) + "\n";
        else
            out += std::string(kDwordTag) + " " + Escape(name) + " " + std::to_string(std::get<uint32_t>(value)) + "\n";
    }
    return out;
}

std::optional<RegistryStore::Values> RegistryStore::Parse(const std::string& text) {
    Values values;
    if (text.empty()) return values;  // a new store
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != kHeader) return std::nullopt;
    while (std::getline(in, line)) {
        size_t a = line.find(' ');
        // Exactly two spaces are required, as escaped names and data hold none. An empty string
        // keeps its second space, so "sz name " is valid.
        size_t b = a == std::string::npos ? a : line.find(' ', a + 1);
        if (b == std::string::npos || line.find(' ', b + 1) != std::string::npos) return std::nullopt;
        std::string tag = line.substr(0, a);
        auto name = Unescape(line.substr(a + 1, b - a - 1));
        std::string data = line.substr(b + 1);
        if (!name || name->empty()) return std::nullopt;
        if (tag == kStringTag) {
            auto value = Unescape(data);
            if (!value) return std::nullopt;
            values[*name] = *value;
        } else if (tag == kDwordTag) {
            uint32_t number = 0;
            // from_chars takes no sign for an unsigned type and reports overflow, so "-1" and
            // "4294967296" are refused; the end check refuses "12x".
            auto [end, ec] = std::from_chars(data.data(), data.data() + data.size(), number);
            if (ec != std::errc() || end != data.data() + data.size() || data.empty()) return std::nullopt;
            values[*name] = number;
        } else {
            return std::nullopt;
        }
    }
    // The writer ends every line; a cut file is damaged.
    if (text.back() != '\n') return std::nullopt;
    return values;
}

template <typename Change>
bool RegistryStore::Modify(Change change) {
    if (file_.empty()) return false;
    StoreLock lock(file_);
    if (!lock.Held()) return false;
    auto text = ReadFile(file_);
    if (!text) return false;
    auto parsed = Parse(*text);
    // Empty text can also come from an existing file of zero length; only a missing one must be
    // created.
    bool fresh = text->empty() && !fs::exists(file_);
    Values values = parsed ? *parsed : Values();
    bool changed = change(values);
    // Nothing is written when an intact, existing store did not change. A damaged one is rewritten
    // even then, so Ensure or a Delete that finds nothing also turns it into an empty store.
    if (!changed && parsed && !fresh) return true;
    return Commit(file_, Serialize(values));
}

bool RegistryStore::Ensure() {
    return Modify([](Values&) { return false; });
}

std::optional<RegistryStore::Value> RegistryStore::Read(const std::string& name) {
    if (file_.empty()) return std::nullopt;
    // The result is ignored: if the store cannot be created, the lookup below still ends in
    // nullopt.
    if (!fs::exists(file_)) Ensure();
    auto text = ReadFile(file_);
    if (!text) return std::nullopt;
    auto values = Parse(*text);
    if (!values) return std::nullopt;
    auto it = values->find(name);
    if (it == values->end()) return std::nullopt;
    return it->second;
}

std::optional<std::string> RegistryStore::ReadString(const std::string& name) {
    auto value = Read(name);
    if (!value || !std::holds_alternative<std::string>(*value)) return std::nullopt;
    return std::get<std::string>(*value);
}

std::optional<uint32_t> RegistryStore::ReadDword(const std::string& name) {
    auto value = Read(name);
    if (!value || !std::holds_alternative<uint32_t>(*value)) return std::nullopt;
    return std::get<uint32_t>(*value);
}

bool RegistryStore::WriteString(const std::string& name, const std::string& value) {
    // Parse refuses a line with an empty name, so storing one would make the whole file read as
    // damaged.
    if (name.empty()) return false;
    return Modify([&](Values& values) {
        values[name] = value;
        return true;
    });
}

bool RegistryStore::WriteDword(const std::string& name, uint32_t value) {
    if (name.empty()) return false;
    return Modify([&](Values& values) {
        values[name] = value;
        return true;
    });
}

bool RegistryStore::Delete(const std::string& name) {
    return Modify([&](Values& values) { return values.erase(name) > 0; });
}

}  // namespace platform::sys
