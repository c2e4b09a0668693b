#pragma once
// One program option as the settings dialog reads and writes it: a key and its value, both
// texts. CMD_GET_OPTIONS fills the values of a list of these in place; CMD_SET_OPTIONS stores a
// list. The record of both commands is an OptionList.
#include <string>
#include <vector>

struct OptionEntry {
    std::string key;
    std::string value;

    bool operator==(const OptionEntry&) const = default;
};

using OptionList = std::vector<OptionEntry>;
