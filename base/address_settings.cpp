#include "base/address_settings.h"

#include <initializer_list>
#include <mutex>
#include <optional>

#include "base/logfile.h"
#include "base/url_parts.h"

namespace {

// True when `address` has a host and its scheme (in any letter case) is one of `schemes`.
bool HasSchemeAndHost(const std::string& address, std::initializer_list<const char*> schemes) {
    const CUrlParts parts(address);
    std::string scheme = parts.scheme;
    for (char& c : scheme) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (parts.hostName.empty()) return false;
    for (const char* allowed : schemes)
        if (scheme == allowed) return true;
    return false;
}

bool IsDomainName(const std::string& name) {
    for (const char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.'))
            return false;
    return true;
}

// The table's value for `name` with trailing blanks and "/" (each when asked) removed; "" when
// the table lacks the name.
std::string TrimmedValue(const AppSettings& table, const char* name, bool dropBlank = true, bool dropSlash = true) {
    const auto found = table.find(name);
    if (found == table.end()) return {};
    std::string value = found->second;
    while (!value.empty() && ((dropSlash && value.back() == '/') || (dropBlank && value.back() == ' '))) value.pop_back();
    return value;
}

// `value` when empty or when it passes `valid`; else "" and the error.
std::string Checked(std::string value, bool valid, const char* error, std::vector<std::string>& errors) {
    if (value.empty() || valid) return value;
    errors.push_back(error);
    return {};
}

bool IsTrackingId(const std::string& id) {
    // "UA-" digits "-" digits
    if (id.rfind("UA-", 0) != 0) return false;
    const size_t dash = id.find('-', 3);
    const auto digits = [](const std::string& part) {
        return !part.empty() && part.find_first_not_of("0123456789") == std::string::npos;
    };
    return dash != std::string::npos && digits(id.substr(3, dash - 3)) && digits(id.substr(dash + 1));
}

constexpr const char* kSettingNames[] = {"site",        "restream",           "chat_site",
                                         "chat_domain", "chat_fallback_server", "chat_guest_credential",
                                         "analytics_collector", "analytics_tracking_id", "update_base"};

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
    for (const char* name : kSettingNames) table.emplace(name, GetAppSetting(name));
    const AddressSettings settings = AddressSettingsFrom(table, errors);
    for (const std::string& error : errors) g_logfile.PrintA("Settings: %s", error.c_str());
    return settings;
}

}  // namespace

AddressSettings AddressSettingsFrom(const AppSettings& table, std::vector<std::string>& errors) {
    AddressSettings settings;
    const std::string site = TrimmedValue(table, "site");
    settings.site = Checked(site, HasSchemeAndHost(site, {"http", "https"}), "site is not an http or https address", errors);
    // The session start carries the user's id: never over plain http. Its query is kept whole.
    const std::string restream = TrimmedValue(table, "restream", false, false);
    settings.restream = Checked(restream, HasSchemeAndHost(restream, {"https"}), "restream is not an https address", errors);
    const std::string chatSite = TrimmedValue(table, "chat_site");
    settings.chatSite = Checked(chatSite, HasSchemeAndHost(chatSite, {"https"}), "chat_site is not an https address", errors);
    const std::string domain = TrimmedValue(table, "chat_domain");
    settings.chatDomain = Checked(domain, IsDomainName(domain), "chat_domain is not a domain name", errors);
    // The server's path is part of its address: only blanks are trimmed.
    const std::string fallback = TrimmedValue(table, "chat_fallback_server", true, false);
    settings.chatFallbackServer =
        Checked(fallback, HasSchemeAndHost(fallback, {"ws"}), "chat_fallback_server is not a ws:// address", errors);
    settings.chatGuestCredential = TrimmedValue(table, "chat_guest_credential", true, false);
    const std::string collector = TrimmedValue(table, "analytics_collector");
    settings.analyticsCollector = Checked(collector, HasSchemeAndHost(collector, {"http", "https"}),
                                          "analytics_collector is not an http or https address", errors);
    const std::string trackingId = TrimmedValue(table, "analytics_tracking_id", true, false);
    settings.analyticsTrackingId = Checked(trackingId, IsTrackingId(trackingId),
                                           "analytics_tracking_id is not of the form UA-<digits>-<digits>", errors);
    const std::string updateBase = TrimmedValue(table, "update_base");
    settings.updateBase =
        Checked(updateBase, HasSchemeAndHost(updateBase, {"https"}), "update_base is not an https address", errors);
    if (!settings.updateBase.empty()) settings.updateBase += '/';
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
