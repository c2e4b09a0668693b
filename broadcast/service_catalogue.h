#pragma once
// The fixed list of streaming services a channel is created for: name, icon family and the
// ingest servers offered for each. Rows, names, icons, region labels and each service's scheme,
// port and path are built in; the ingest hosts come from a table the user can edit
// ("res/ingest-hosts.tsv" beside the executable, see ingest_hosts.h).
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct ServiceInfo {
    int32_t index = 0;
    std::string displayName;
    // Base name of the icon family ("IDI_STREAM_" + word); the icon loader adds the scale.
    std::string iconName;
    // (region label, ingest URL) in the order offered; empty for the custom service. The URL is
    // empty when the host table knows no host for that server.
    std::vector<std::pair<std::string, std::string>> servers;
};

// The number of rows, and the row whose URL the user types.
constexpr int32_t kServiceCount = 14;
constexpr int32_t kCustomServiceIndex = 8;

// Builds the 14 rows with the hosts of the given table and stores them. Problems with the table
// (missing file, malformed or unknown lines, servers it leaves out) are written to the log, one
// line each, and returned; the rows are stored in full either way. Call it before other threads
// read the catalogue; without a call the first reader loads the default table.
std::vector<std::string> InitServiceCatalogue(const std::filesystem::path& hostTable);
// Makes the process-wide catalogue a copy of these rows, in this order.
void StoreServiceCatalogue(const std::vector<ServiceInfo>& rows);

// The catalogue, loaded from DefaultIngestHostTable() on first use when nothing was stored.
const std::vector<ServiceInfo>& GetServiceCatalogue();
// The row of a service index; null outside 0..13, which callers treat as no service.
const ServiceInfo* FindServiceInfo(int32_t index);

// The label of a channel's "stream" usage event: empty, except for a service whose display name
// begins with "custom" (any case), where it is scheme://host[:port] of the channel's URL. Path,
// stream key and credentials never leave the program this way.
std::string StreamUsageLabel(const ServiceInfo& service, std::string_view url);

// "res/ingest-hosts.tsv" beside the executable.
std::filesystem::path DefaultIngestHostTable();
