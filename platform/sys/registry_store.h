#pragma once
// The per-user store of the program's few named values (strings and 32-bit words):
// $XDG_CONFIG_HOME/Kestrava/registry. Every access reads the file afresh; every change rewrites
// it whole through a temporary file, fsync and rename, under an in-process lock and an flock on
// a lock file, so two processes never lose each other's writes and a killed writer leaves the
// old file whole. A file that is not ours or is damaged reads as no values and is replaced by
// the next write.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <variant>

namespace platform::sys {

class RegistryStore {
public:
    using Value = std::variant<std::string, uint32_t>;
    using Values = std::map<std::string, Value>;

    // The store in the given file; its folder must exist or be creatable.
    explicit RegistryStore(std::filesystem::path file);
    // The user's store, at the place XDG_CONFIG_HOME names now; empty path when there is none.
    static RegistryStore ForUser();

    // Creates the store (an empty file) when it does not exist yet, as every access does.
    bool Ensure();

    std::optional<std::string> ReadString(const std::string& name);
    std::optional<uint32_t> ReadDword(const std::string& name);
    bool WriteString(const std::string& name, const std::string& value);
    bool WriteDword(const std::string& name, uint32_t value);
    // True when the value is gone afterwards (also when it was never there).
    bool Delete(const std::string& name);

    const std::filesystem::path& File() const { return file_; }

    // The file format, exposed for tests.
    static std::string Serialize(const Values& values);
    // nullopt for anything that is not a well-formed store.
    static std::optional<Values> Parse(const std::string& text);

private:
    std::optional<Value> Read(const std::string& name);
    // Reads, changes and commits under both locks.
    template <typename Change>
    bool Modify(Change change);

    std::filesystem::path file_;
};

}  // namespace platform::sys
