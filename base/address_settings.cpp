#include "base/address_settings.h"

#include <mutex>
#include <optional>

#include "base/logfile.h"
#include "base/url_parts.h"

namespace {

std::string SchemeOf(const CUrlParts& parts) {
    std::string scheme = parts.scheme;
    for (char& c : scheme) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return scheme;
}

bool IsWebAddress(const std::string& address) {
    const CUrlParts parts(address);
    const std::string scheme = SchemeOf(parts);
    return (scheme == "http" || scheme == "https") && !parts.hostName.empty();
}

// The session start carries the user's id: never over plain http.
bool IsSecureWebAddress(const std::string& address) {
    const CUrlParts parts(address);
    return SchemeOf(parts) == "https" && !parts.hostName.empty();
}

std::string Setting(const AppSettings& table, const char* name) {
    const auto found = table.find(name);
    return found == table.end() ? std::string() : found->second;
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
    const AddressSettings settings = AddressSettingsFrom(
        {{"site", GetAppSetting("site")}, {"restream", GetAppSetting("restream")}}, errors);
    for (const std::string& error : errors) g_logfile.PrintA("Settings: %s", error.c_str());
    return settings;
}

}  // namespace

AddressSettings AddressSettingsFrom(const AppSettings& table, std::vector<std::string>& errors) {
    AddressSettings settings;
    std::string site = Setting(table, "site");
    while (!site.empty() && (site.back() == '/' || site.back() == ' ')) site.pop_back();
    if (!site.empty() && !IsWebAddress(site))
        errors.push_back("site is not an http or https address");
    else
        settings.site = site;
    const std::string restream = Setting(table, "restream");
    if (!restream.empty() && !IsSecureWebAddress(restream))
        errors.push_back("restream is not an https address");
    else
        settings.restream = restream;
    return settings;
}

AddressSettings GetAddressSettings() {
    Store& store = TheStore();
    std::lock_guard<std::mutex> guard(store.lock);
    if (!store.settings) store.settings = ReadProgramSettings();
    return *store.settings;
}

void SetAddressSettings(const AddressSettings& settings) {
    Store& store = TheStore();
    std::lock_guard<std::mutex> guard(store.lock);
    store.settings = settings;
}
