#pragma once
// The program's per-user values (the registry of the original platform): strings and 32-bit
// words in the user's store. A value that cannot be read counts as missing; one that cannot be
// written is not written, and the first such write of a run is logged
// ("Failed to write registry value \"%s\" to \"%s\"").
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// Value names.
inline constexpr char kRegLastProject[] = "Last Project";
inline constexpr char kRegProcessId[] = "procid";
inline constexpr char kRegClientId[] = "ucid";
inline constexpr char kRegAppVersion[] = "appver";
inline constexpr char kRegDownloadedUpdate[] = "Downloaded Update";

// Largest value (with its terminating zero) the general reader and the client-id reader take;
// a longer value counts as unreadable.
inline constexpr size_t kRegistryReadLimit = 4096;
inline constexpr size_t kClientIdReadLimit = 100;

// The string value, or an empty text when it is missing, not a string or too long.
std::string ReadRegistryString(const std::string& name, size_t limit = kRegistryReadLimit);
bool WriteRegistryString(const std::string& name, const std::string& value);
std::optional<uint32_t> ReadRegistryDword(const std::string& name);
bool WriteRegistryDword(const std::string& name, uint32_t value);
void DeleteRegistryValue(const std::string& name);

// Deletes "procid".
void ClearStaleProcessId();

// The usage-analytics client id: "ucid" when stored, else a new UUID text stored as "ucid";
// an empty text when it cannot be stored.
std::string GetClientId();
