#include "base/address_settings.h"

#include <mutex>
#include <optional>

#include "base/logfile.h"
#include "base/url_parts.h"

namespace {

bool IsWebAddress(const std::string& address) {
    const CUrlParts parts(address);
    std::string scheme = parts.scheme;
    for (char& c : scheme) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return (scheme == "http" || scheme == "https") && !parts.hostName.empty();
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
    const AddressSettings settings = AddressSettingsFrom({{"site", GetAppSetting("site")}}, errors);
    for (const std::string& error : errors) g_logfile.PrintA("Settings: %s", error.c_str());
    return settings;
}

}  // namespace

AddressSettings AddressSettingsFrom(const AppSettings& table, std::vector<std::string>& errors) {
    AddressSettings settings;
    const auto found = table.find("site");
    if (found == table.end()) return settings;
    std::string site = found->second;
    while (!site.empty() && (site.back() == '/' || site.back() == ' ')) site.pop_back();
    if (!site.empty() && !IsWebAddress(site)) {
        errors.push_back("site is not an http or https address");
        return settings;
    }
    settings.site = site;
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
