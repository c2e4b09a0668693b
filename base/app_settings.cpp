/*
 * Parses the name and value table and holds the process-wide copy behind one lock. GetAppSetting
 * fills that copy on first use unless LoadAppSettings has done so, while ReadAppSettings and
 * ParseAppSettings leave it alone.
 */
#include "base/app_settings.h"

#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>

#include "platform/sys/folders.h"

namespace {

std::mutex g_settingsLock;
std::optional<AppSettings> g_settings;  // guarded by g_settingsLock; empty until loaded

}  // namespace

AppSettings ReadAppSettings(const std::filesystem::path& table) {
    std::ifstream file(table, std::ios::binary);
    if (!file) return {};
    std::ostringstream text;
    text << file.rdbuf();
    return ParseAppSettings(text.str());
}

AppSettings ParseAppSettings(std::string_view text) {
    AppSettings settings;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without a line feed is still parsed; the text then becomes empty, which ends
        // the loop.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        const size_t tab = line.find('\t');
        if (tab == std::string_view::npos || tab == 0) continue;
        settings.insert_or_assign(std::string(line.substr(0, tab)), std::string(line.substr(tab + 1)));
    }
    return settings;
}

void LoadAppSettings(const std::filesystem::path& table) {
    AppSettings settings = ReadAppSettings(table);
    // The file is read before the lock is taken, so readers of settings do not wait for the disk.
    std::lock_guard<std::mutex> guard(g_settingsLock);
    g_settings = std::move(settings);
}

std::string GetAppSetting(std::string_view name) {
    std::lock_guard<std::mutex> guard(g_settingsLock);
    // An unreadable file also counts as loaded, as an empty table; it is not tried again until
    // LoadAppSettings is called.
    if (!g_settings) g_settings = ReadAppSettings(DefaultAppSettingsFile());
    const auto found = g_settings->find(name);
    return found == g_settings->end() ? std::string() : found->second;
}

std::filesystem::path DefaultAppSettingsFile() { return platform::sys::ExecutableFolder() / "res" / "settings.tsv"; }
