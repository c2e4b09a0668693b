/*
 * Turns raw settings texts into checked addresses and keeps one copy for the whole process.
 * GetAddressSettings takes the lock, and on first use ReadProgramSettings copies the needed names
 * into a table, AddressSettingsFrom checks each value, and the collected errors go to the log.
 * AddressSettingsFrom touches no shared state, so it can be run on a table of any origin. The kept
 * copy changes afterwards only through SetAddressSettings.
 */
#include "base/address_settings.h"

#include <mutex>
#include <optional>

#include "base/logfile.h"
#include "base/url_parts.h"

namespace {

// Changes A to Z only, whatever the locale; other bytes, UTF-8 included, pass through.
std::string LowerCase(std::string text) {
    for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return text;
}

bool IsWebAddress(const std::string& address, bool httpsOnly) {
    const CUrlParts parts(address);
    const std::string scheme = LowerCase(parts.scheme);
    return (scheme == "https" || (scheme == "http" && !httpsOnly)) && !parts.hostName.empty();
}

// "UA-123-4" passes: the search from index 3 finds the dash at 6, leaving "123" and "4". "UA--4"
// fails on its empty first part, and "UA-1-2-3" because "2-3" is not all digits.
bool IsTrackingId(const std::string& id) {
    // "UA-" digits "-" digits
    if (id.rfind("UA-", 0) != 0) return false;
    const size_t dash = id.find('-', 3);
    const auto digits = [](const std::string& part) {
        return !part.empty() && part.find_first_not_of("0123456789") == std::string::npos;
    };
    return dash != std::string::npos && digits(id.substr(3, dash - 3)) && digits(id.substr(dash + 1));
}

std::string TableValue(const AppSettings& table, const char* name) {
    const auto found = table.find(name);
    return found == table.end() ? std::string() : found->second;
}

std::string WithoutTrailingSlashes(std::string address) {
    while (!address.empty() && (address.back() == '/' || address.back() == ' ')) address.pop_back();
    return address;
}

// The table's address under `name` without trailing "/"; empty (and one error) when it is set
// but not a web address of the allowed schemes.
std::string CheckedAddress(const AppSettings& table, const char* name, bool httpsOnly,
                           std::vector<std::string>& errors) {
    // Trimming comes before the test for empty, so a value of only spaces or slashes counts as not
    // set and adds no error.
    const std::string address = WithoutTrailingSlashes(TableValue(table, name));
    if (address.empty() || IsWebAddress(address, httpsOnly)) return address;
    errors.push_back(std::string(name) + (httpsOnly ? " is not an https address" : " is not an http or https address"));
    return {};
}

struct Store {
    std::mutex lock;  // settings
    std::optional<AddressSettings> settings;
};

Store& TheStore() {
    static Store store;
    return store;
}

AddressSettings ReadProgramSettings() {
    std::vector<std::string> errors;
    AppSettings table;
    // A name that AddressSettingsFrom looks up must also be listed here; otherwise it reads as
    // empty, with no error.
    for (const char* name : {"site", "analytics_collector", "analytics_tracking_id", "update_base", "restream"})
        table[name] = GetAppSetting(name);
    const AddressSettings settings = AddressSettingsFrom(table, errors);
    for (const std::string& error : errors) g_logfile.PrintA("Settings: %s", error.c_str());
    return settings;
}

}  // namespace

AddressSettings AddressSettingsFrom(const AppSettings& table, std::vector<std::string>& errors) {
    AddressSettings settings;
    settings.site = CheckedAddress(table, "site", false, errors);
    settings.analyticsCollector = CheckedAddress(table, "analytics_collector", false, errors);
    settings.analyticsTrackingId = TableValue(table, "analytics_tracking_id");
    while (!settings.analyticsTrackingId.empty() && settings.analyticsTrackingId.back() == ' ')
        settings.analyticsTrackingId.pop_back();
    if (!settings.analyticsTrackingId.empty() && !IsTrackingId(settings.analyticsTrackingId)) {
        errors.push_back("analytics_tracking_id is not of the form UA-<digits>-<digits>");
        settings.analyticsTrackingId.clear();
    }
    settings.updateBase = CheckedAddress(table, "update_base", true, errors);
    // CheckedAddress has removed any slashes, so exactly one goes back on: a folder written with
    // none or with two ends up the same. An empty value stays empty, which keeps it recognisable
    // as turned off.
    if (!settings.updateBase.empty()) settings.updateBase += '/';
    // The session start carries the user's id: never over plain http. Kept as written, slashes
    // included: the user's id is appended to it.
    const std::string restream = TableValue(table, "restream");
    if (!restream.empty() && !IsWebAddress(restream, true))
        errors.push_back("restream is not an https address");
    else
        settings.restream = restream;
    return settings;
}

AddressSettings GetAddressSettings() {
    Store& store = TheStore();
    std::lock_guard<std::mutex> guard(store.lock);
    // Read while the lock is held, so threads that arrive together cause one read and one set of
    // log lines. GetAppSetting takes its own lock inside this one; code holding that lock must not
    // call back here.
    if (!store.settings) store.settings = ReadProgramSettings();
    return *store.settings;
}

void SetAddressSettings(const AddressSettings& settings) {
    Store& store = TheStore();
    std::lock_guard<std::mutex> guard(store.lock);
    // When this runs before the first GetAddressSettings, the table is not read for addresses at
    // all.
    store.settings = settings;
}
