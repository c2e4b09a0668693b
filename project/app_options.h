#pragma once
// The settings that survive a restart and belong to no project: a word of on/off flags and
// named text values, kept in "options.xml" in the user data folder. Loaded when constructed,
// saved when destroyed (see saveAtExit); used on one thread at a time (no lock).
#include <cstdint>
#include <string>
#include <string_view>

#include "project/utf16_order.h"

namespace kestrava {
class CXmlNode;
}

class CAppOptions {
public:
    enum Flag : uint32_t {
        kAutosave = 1,
        kSnapEdges = 2,
        kPropSize = 4,
        kGlobalMute = 8,
        kRestream = 16,
    };
    static constexpr uint32_t kDefaultFlags = kSnapEdges | kPropSize;

    CAppOptions();
    ~CAppOptions();
    CAppOptions(const CAppOptions&) = delete;
    CAppOptions& operator=(const CAppOptions&) = delete;

    // True only when an "options.xml" of version "1.0" was read. Never throws.
    bool Load();
    // Replaces the file only with a complete document. Never throws.
    bool Save();

    // Empties `value`, then copies the named value when present.
    bool GetValue(std::string_view key, std::string& value) const;
    // The stored value, inserted empty when absent.
    std::string& ValueRef(std::string_view key);

    uint32_t flags = kDefaultFlags;
    kestrava::NamedValueMap values;
    // Cleared by an application instance that does not own the options (a second instance
    // that quits at once), so its exit never rewrites them.
    bool saveAtExit = true;
};

// A "flags" node sets the flag word from its "val"; returns the node to go on with.
const kestrava::CXmlNode* ReadFlagsElement(const kestrava::CXmlNode* node, CAppOptions& options);
