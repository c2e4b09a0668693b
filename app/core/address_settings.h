#pragma once
// The outside addresses the program opens, kept as settings in one file, "res/addresses.conf"
// beside the executable: lines "name=value", "#" comment lines and blank lines ignored. A name
// the file leaves empty, or does not give, turns off what needs that address.
//
//   const std::string help = GetAddressSettings().site + "/help/multi-streaming/";
#include <string>
#include <string_view>
#include <vector>

struct AddressSettings {
    std::string site;  // the web site's base address, http or https, without a trailing "/"
};

// Reads the file's text. A line without "=", with an unknown name, or a site that is not an
// http or https address with a host adds one text "line N: ..." to errors and is skipped.
AddressSettings ParseAddressSettings(std::string_view text, std::vector<std::string>& errors);

// The program's addresses, read on first use (a missing file gives empty ones; every fault is
// logged once). Any thread.
AddressSettings GetAddressSettings();
// Tests: these addresses from now on, in place of the file's.
void SetAddressSettings(const AddressSettings& settings);
