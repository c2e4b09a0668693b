/*
 * Joins the built-in service rows with an editable host table into the process-wide catalogue.
 * InitServiceCatalogue loads the table, BuildRows matches its entries to the built-in servers by
 * service index and label, and StoreServiceCatalogue puts the result in place for the readers. The
 * stored vector has no lock, and replacing it can invalidate references and row pointers already
 * handed out, so store before other threads read.
 */
#include "broadcast/service_catalogue.h"

#include "base/logfile.h"
#include "base/text.h"
#include "broadcast/ingest_hosts.h"
#include "platform/sys/folders.h"
#include "platform/sys/format.h"

#include <mutex>
#include <optional>
#include <set>

namespace {

struct ServerDef {
    const char* label;
    const char* path = nullptr;  // the service's path when null
};

struct ServiceDef {
    const char* name;
    const char* icon;
    const char* scheme;
    int port;  // 0: the URL carries no port
    const char* path;
    std::vector<ServerDef> servers;
};

// Copied into the rows when BuiltInServices first runs, so that first call must come after this
// file's static initialisation.
const std::vector<ServerDef> kGlobal = {{"Global"}};

const std::vector<ServiceDef>& BuiltInServices() {
    // The order matters: a row's position is its service index, used in the host table's keys and
    // by kCustomServiceIndex, so a row inserted in the middle shifts the later ones. Labels are
    // lookup keys exactly as written, including the trailing space of "US: Seattle ".
    static const std::vector<ServiceDef> services = {
        {"MyFreeCams", "IDI_STREAM_MFC", "rtmp", 0, "/NxServer", kGlobal},
        {"CamSoda", "IDI_STREAM_SODA", "rtmp", 1935, "/cam_obs", kGlobal},
        {"Chaturbate", "IDI_STREAM_CHATUR", "rtmp", 0, "/live-origin", kGlobal},
        {"Facebook Live", "IDI_STREAM_FB", "rtmps", 443, "/rtmp", kGlobal},
        {"BongaCams", "IDI_STREAM_BONGA", "rtmp", 1934, "/live", kGlobal},
        {"Mixer", "IDI_STREAM_MIXER", "rtmp", 1935, "/beam",
         {{"Asia: Tokyo"}, {"Australia: Melbourne"}, {"Brazil: Sao Paulo"}, {"Canada: Toronto"},
          {"EU: Amsterdam"}, {"EU: Frankfurt"}, {"EU: London"}, {"EU: Milan"}, {"EU: Paris"},
          {"Mexico: Mexico City"}, {"US: Dallas, TX"}, {"US: San Jose, CA"}, {"US: Seattle "},
          {"US: Washington DC"}}},
        {"Twitch", "IDI_STREAM_TWITCH", "rtmp", 0, "/app/",
         {{"US Central: Dallas, TX"}, {"Asia: Singapore"}, {"NA: Queretaro, Mexico"},
          {"Europe: Finland, Helsinki"}, {"Europe: Norway, Oslo"}, {"Asia: Taipei, Taiwan"},
          {"US West: San Jose,CA"}, {"Salt Lake City, UT"}, {"Europe: Sweden, Stockholm"},
          {"Seattle, WA"}, {"NA: Quebec, Canada"}, {"US East: Miami, FL"},
          {"South America: Sao Paulo, Brazil"}, {"US West: Los Angeles, CA"}, {"Asia: Hong Kong"},
          {"Europe: France, Marseille"}, {"US East: Chicago"}, {"Asia: Seoul, South Korea"},
          {"US West: Phoenix, AZ"}, {"US East: Atlanta, GA"}, {"US West: San Francisco, CA"},
          {"Asia: Tokyo, Japan"}, {"Europe: Czech Republic, Prague"}, {"US East: New York, NY"},
          {"US Central: Denver, CO"}, {"Europe: Spain, Madrid"}, {"Europe: United Kingdom, London"},
          {"Europe: Netherlands, Amsterdam"}, {"Europe: Italy, Milan"}, {"US Central: Houston, TX"},
          {"Europe: Copenhagen, Denmark"}, {"US West: Portland, Oregon"}, {"NA: Toronto, Canada"},
          {"Europe: France, Paris"}, {"Europe: Poland, Warsaw"}, {"US East: Ashburn, VA"},
          {"Europe: Germany, Berlin"}, {"Australia: Sydney"}, {"Europe: Germany, Frankfurt"},
          {"South America: Rio de Janeiro, Brazil"}, {"Europe: Austria, Vienna"}}},
        {"YouTube", "IDI_STREAM_YOUTUBE", "rtmp", 0, "/live2", {{"Global"}, {"Backup", "/live2?backup=1"}}},
        {"Custom", "IDI_STREAM_CUSTOM", "", 0, "", {}},
        {"Cam4", "IDI_STREAM_CAM4", "rtmp", 0, "/cam4-origin-live", kGlobal},
        {"CamPlace", "IDI_STREAM_CAMPLACE", "rtmp", 0, "/live", kGlobal},
        {"Streamate", "IDI_STREAM_STREAMATE", "rtmp", 0, "/origin", kGlobal},
        {"StripChat", "IDI_STREAM_STRIPCHAT", "rtmp", 0, "/ext", kGlobal},
        {"OnlyFans", "IDI_STREAM_ONLYFANS", "rtmp", 0, "/live", kGlobal},
    };
    return services;
}

std::string IngestUrl(const ServiceDef& service, const ServerDef& server, const std::string& host) {
    // A server without a host gets no URL at all, not one with a gap where the host belongs.
    if (host.empty()) return {};
    std::string url = std::string(service.scheme) + "://" + host;
    if (service.port != 0) url += ":" + std::to_string(service.port);
    return url + (server.path ? server.path : service.path);
}

// The rows with the hosts of the table. With errors given, the servers the table leaves out and
// the lines naming no built-in server are reported there.
std::vector<ServiceInfo> BuildRows(const IngestHostTable& hosts, std::vector<std::string>* errors) {
    std::vector<ServiceInfo> rows;
    // The table keys that matched a built-in server; the last loop reports the others.
    std::set<std::pair<int32_t, std::string>> used;
    int32_t index = 0;
    for (const ServiceDef& service : BuiltInServices()) {
        ServiceInfo row{index, service.name, service.icon, {}};
        for (const ServerDef& server : service.servers) {
            // The label alone would be ambiguous, because "Global" occurs in many services.
            auto key = std::make_pair(index, std::string(server.label));
            auto found = hosts.find(key);
            std::string host;
            if (found != hosts.end()) {
                host = found->second.host;
                used.insert(key);
            } else if (errors) {
                errors->push_back(platform::sys::Format("no line for service %d, server \"%s\"", index, server.label));
            }
            // Added with or without a host, so a server's position in the row does not depend on
            // the table.
            row.servers.emplace_back(server.label, IngestUrl(service, server, host));
        }
        rows.push_back(std::move(row));
        ++index;
    }
    // An entry for service 8, for example, ends up here whatever its label, because the custom
    // service offers no servers.
    for (const auto& [key, entry] : hosts) {
        if (errors && !used.count(key))
            errors->push_back(platform::sys::Format("line %d: service %d has no server \"%s\"", entry.line, key.first,
                                                    key.second.c_str()));
    }
    return rows;
}

std::vector<ServiceInfo> g_catalogue;
std::once_flag g_firstUse;

}  // namespace

std::vector<std::string> InitServiceCatalogue(const std::filesystem::path& hostTable) {
    std::vector<std::string> errors;
    std::optional<IngestHostTable> hosts = LoadIngestHosts(hostTable, errors);
    // Without a usable table the rows are built with empty URLs. Passing null for the errors
    // avoids one "no line" message for each server on top of what the load reported.
    StoreServiceCatalogue(hosts ? BuildRows(*hosts, &errors) : BuildRows({}, nullptr));
    for (const std::string& error : errors)
        g_logfile.PrintW("Ingest host table \"%s\": %s", hostTable.c_str(), error.c_str());
    return errors;
}

void StoreServiceCatalogue(const std::vector<ServiceInfo>& rows) {
    g_catalogue = rows;
}

const std::vector<ServiceInfo>& GetServiceCatalogue() {
    // Threads that arrive together wait here until the first load is done. The emptiness test
    // keeps rows stored earlier, and once it has run, the default table is not loaded from here
    // again.
    std::call_once(g_firstUse, [] {
        if (g_catalogue.empty()) InitServiceCatalogue(DefaultIngestHostTable());
    });
    return g_catalogue;
}

const ServiceInfo* FindServiceInfo(int32_t index) {
    const std::vector<ServiceInfo>& rows = GetServiceCatalogue();
    // The real size is checked as well as kServiceCount, since StoreServiceCatalogue accepts a
    // list of any length.
    if (index < 0 || index >= kServiceCount || static_cast<size_t>(index) >= rows.size()) return nullptr;
    return &rows[static_cast<size_t>(index)];
}

std::string StreamUsageLabel(const ServiceInfo& service, std::string_view url) {
    // Only the first six characters count, so "Custom RTMP" passes too; a shorter name is compared
    // as it is and fails.
    if (!text::EqualsIgnoreCase(std::string_view(service.displayName).substr(0, 6), "custom")) return {};
    size_t schemeEnd = url.find("://");
    if (schemeEnd == std::string_view::npos || schemeEnd == 0) return {};
    for (char c : url.substr(0, schemeEnd)) {
        bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!alnum && c != '+' && c != '-' && c != '.') return {};
    }
    size_t authorityBegin = schemeEnd + 3;
    size_t authorityEnd = url.find_first_of("/?#", authorityBegin);
    // Without a '/', '?' or '#' the end is npos; the length is then still larger than what
    // remains, and substr takes everything to the end.
    std::string_view authority = url.substr(authorityBegin, authorityEnd - authorityBegin);
    size_t at = authority.rfind('@');
    if (at != std::string_view::npos) authority.remove_prefix(at + 1);
    return std::string(url.substr(0, authorityBegin)) + std::string(authority);
}

std::filesystem::path DefaultIngestHostTable() {
    // Starts from the executable's folder, so the current working directory has no influence.
    return platform::sys::ExecutableFolder() / "res" / "ingest-hosts.tsv";
}
