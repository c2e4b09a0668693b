#pragma once
// Texts the program reads from its settings table instead of carrying them in code: example
// addresses shown as cue texts, and other values a packager may change without a rebuild. The
// table is "res/settings.tsv" beside the executable: lines of "name<TAB>value", "#" comments
// and blank lines ignored. Any thread.
//
//   std::string cue = GetAppSetting("ipcam_address_cue");  // "" when the table lacks it
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

using AppSettings = std::map<std::string, std::string, std::less<>>;

// Reads the table text. A line without a TAB, or with an empty name, is skipped; a later line
// with the same name wins. The value is the rest of the line after the first TAB, CR removed.
AppSettings ParseAppSettings(std::string_view text);

// The table in that file (empty when it cannot be read), such as another program's.
AppSettings ReadAppSettings(const std::filesystem::path& table);
// Makes the process-wide table the contents of the file (empty when it cannot be read).
void LoadAppSettings(const std::filesystem::path& table);
// The value of a setting; "" when the table does not name it. The first call without an
// earlier LoadAppSettings loads DefaultAppSettingsFile().
std::string GetAppSetting(std::string_view name);
// "res/settings.tsv" beside the executable.
std::filesystem::path DefaultAppSettingsFile();
