#pragma once
// The outside addresses the program opens. They live in the settings table ("res/settings.tsv",
// app_settings.h) so that every value a packager may change sits in one place; this file checks
// them before anything opens one. A name the table leaves empty, or a value that fails the check,
// turns off what needs that address.
//
//   const std::string help = GetAddressSettings().site + "/help/multi-streaming/";
#include <string>
#include <vector>

#include "base/app_settings.h"

struct AddressSettings {
    std::string site;  // the web site's base address, http or https, without a trailing "/"
    // The usage-analytics collector (http or https, without a trailing "/"; events go to its
    // "/collect") and the property id the events are filed under ("UA-" digits "-" digits).
    // Analytics stay off unless both are set.
    std::string analyticsCollector;
    std::string analyticsTrackingId;
    // The update server's folder, https only (an installer is downloaded from it), ending with "/".
    std::string updateBase;
    // The restream backend's session-start address, https only, its query awaiting the user's id.
    std::string restream;
};

// The addresses the table names. A value that fails its check adds one text to errors and stays
// empty.
AddressSettings AddressSettingsFrom(const AppSettings& table, std::vector<std::string>& errors);

// The program's addresses, read from the settings table on first use (every fault logged once).
// Any thread.
AddressSettings GetAddressSettings();
// Tests: these addresses from now on, in place of the table's.
void SetAddressSettings(const AddressSettings& settings);
