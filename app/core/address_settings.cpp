/*
 * Reads the program's outside addresses from a text file once and hands out copies. The first
 * GetAddressSettings() call reads and parses the file, and later calls return the stored result,
 * so edits made during a run go unnoticed. SetAddressSettings() fills the same store; called
 * first, it keeps the file from being read. The parser only collects its errors, and the file
 * reader logs them.
 */
#include "app/core/address_settings.h"

#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>

#include "app/core/logfile.h"
#include "app/core/url_parts.h"
#include "platform/sys/folders.h"

namespace {

// "\r" counts as blank, so files with Windows line ends read the same. The result is a view into
// the caller's text and must not outlive it.
std::string_view Trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

bool IsWebAddress(const std::string& address) {
    const CUrlParts parts(address);
    std::string scheme = parts.scheme;
    // ASCII letters only, so "HTTPS" passes under any locale.
    for (char& c : scheme) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return (scheme == "http" || scheme == "https") && !parts.hostName.empty();
}

struct Store {
    std::mutex lock;  // settings
    // Empty means not read yet. A missing file still stores blank settings, so it is looked for
    // only once.
    std::optional<AddressSettings> settings;
};

Store& TheStore() {
    static Store store;
    return store;
}

AddressSettings ReadProgramFile() {
    const std::filesystem::path path = platform::sys::ExecutableFolder() / "res" / "addresses.conf";
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        g_logfile.PrintA("Address settings \"%s\" not found; outside links are off", path.c_str());
        return {};
    }
    std::stringstream text;
    text << in.rdbuf();
    std::vector<std::string> errors;
    AddressSettings settings = ParseAddressSettings(text.str(), errors);
    for (const std::string& error : errors) g_logfile.PrintA("Address settings \"%s\": %s", path.c_str(), error.c_str());
    return settings;
}

}  // namespace

AddressSettings ParseAddressSettings(std::string_view text, std::vector<std::string>& errors) {
    AddressSettings settings;
    int number = 0;
    while (!text.empty()) {
        // The last line may lack its "\n": substr then takes the rest and the view is emptied,
        // which ends the loop.
        const size_t end = text.find('\n');
        const std::string_view line = Trimmed(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // Counted before blank and comment lines are skipped, so the number matches the line in an
        // editor.
        ++number;
        if (line.empty() || line.front() == '#') continue;
        const std::string where = "line " + std::to_string(number) + ": ";
        // Only the first "=" splits, and later ones stay in the value.
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            errors.push_back(where + "no \"=\"");
            continue;
        }
        const std::string name(Trimmed(line.substr(0, equals)));
        std::string value(Trimmed(line.substr(equals + 1)));
        if (name != "site") {
            errors.push_back(where + "unknown name \"" + name + "\"");
            continue;
        }
        while (!value.empty() && value.back() == '/') value.pop_back();
        // An empty value is accepted and clears a site given earlier.
        if (!value.empty() && !IsWebAddress(value)) {
            errors.push_back(where + "site is not an http or https address");
            continue;
        }
        // The last valid line wins; a rejected one leaves the earlier site in place.
        settings.site = value;
    }
    return settings;
}

AddressSettings GetAddressSettings() {
    Store& store = TheStore();
    std::lock_guard<std::mutex> guard(store.lock);
    // The lock is held during the read, so threads arriving together wait for one result.
    if (!store.settings) store.settings = ReadProgramFile();
    return *store.settings;
}

void SetAddressSettings(const AddressSettings& settings) {
    Store& store = TheStore();
    std::lock_guard<std::mutex> guard(store.lock);
    store.settings = settings;
}
