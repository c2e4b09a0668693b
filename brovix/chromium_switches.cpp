/*
 * Builds the switch list by copying the given entries in order, changing or dropping those it has
 * a say in, and appending its own at the end. Two flags gathered during the copy decide which
 * defaults are still needed.
 */
#include "brovix/chromium_switches.h"

#include <sstream>

namespace brovix {

namespace {

constexpr std::string_view kDisableFeatures = "--disable-features";
constexpr std::string_view kAutoplayPolicy = "--autoplay-policy";
constexpr char kMediaKeys[] = "HardwareMediaKeyHandling";

// The switch's name, "--name", without its value.
std::string_view NameOf(std::string_view entry) { return entry.substr(0, entry.find('=')); }

}  // namespace

std::vector<std::string> ChromiumSwitches(const std::vector<std::string>& given) {
    std::vector<std::string> switches;
    bool gpuEnabled = false;
    bool featuresGiven = false;
    for (const std::string& entry : given) {
        const std::string_view name = NameOf(entry);
        // Dropped here whatever its value, because the fixed policy is appended at the end.
        if (name == kAutoplayPolicy) continue;
        // Only the name is compared, so "--enable-gpu=1" counts too.
        gpuEnabled |= name == "--enable-gpu";
        if (name == kDisableFeatures) {
            featuresGiven = true;
            const size_t equals = entry.find('=');
            const std::string value = equals == std::string::npos ? "" : entry.substr(equals + 1);
            // The caller's list is extended, not replaced: "--disable-features=A" becomes
            // "--disable-features=A,HardwareMediaKeyHandling".
            switches.push_back(std::string(kDisableFeatures) + "=" + value + "," + kMediaKeys);
            continue;
        }
        switches.push_back(entry);
    }
    if (!gpuEnabled) switches.insert(switches.end(), {"--disable-gpu", "--disable-gpu-compositing"});
    if (!featuresGiven) switches.push_back(std::string(kDisableFeatures) + "=" + kMediaKeys);
    switches.push_back(std::string(kAutoplayPolicy) + "=no-user-gesture-required");
    return switches;
}

std::vector<std::string> SwitchesFromSetting(std::string_view value) {
    std::vector<std::string> words;
    std::istringstream stream{std::string(value)};
    // Runs of blanks count as one and an empty value gives no words. Quotes have no meaning here,
    // so a switch value cannot contain a blank.
    for (std::string word; stream >> word;) words.push_back(word);
    return words;
}

}  // namespace brovix
