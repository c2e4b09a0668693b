#pragma once
// The user-editable table of streaming-service ingest hosts: lines of
// "service index<TAB>region label<TAB>host", "#" comments and blank lines ignored.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct IngestHost {
    std::string host;  // empty: no host known, the user types the address
    int line = 0;      // where the table gave it, for messages
};

// Keyed by (service index, region label); labels are exact, blanks included.
using IngestHostTable = std::map<std::pair<int32_t, std::string>, IngestHost>;

// Reads the table text. A line that is not three fields, has no valid index, holds a host with
// characters other than letters, digits, '-' and '.', or repeats a server adds one text
// "line N: ..." to errors and is skipped.
IngestHostTable ParseIngestHosts(std::string_view text, std::vector<std::string>& errors);

// Reads the file; none, and one error, when the file cannot be read.
std::optional<IngestHostTable> LoadIngestHosts(const std::filesystem::path& path, std::vector<std::string>& errors);
