#pragma once
// The command line of the page renderer's Chromium beyond what the framework gives it: no GPU
// (brovix renders off-screen on any machine) unless "--enable-gpu" is given, the media-key
// handling off (pages must not take the desktop's media keys), and media that plays without a
// user gesture (nobody clicks in these pages). Switches are "--name" or "--name=value".
#include <string>
#include <string_view>
#include <vector>

namespace brovix {

// The given switches with ours: "--disable-gpu" and "--disable-gpu-compositing" unless
// "--enable-gpu" is among them; a given "--disable-features" gains ",HardwareMediaKeyHandling",
// else "--disable-features=HardwareMediaKeyHandling" is added; "--autoplay-policy" is
// "no-user-gesture-required" whatever was given.
std::vector<std::string> ChromiumSwitches(const std::vector<std::string>& given);

// The switches a settings value gives: its words, separated by blanks.
std::vector<std::string> SwitchesFromSetting(std::string_view value);

}  // namespace brovix
