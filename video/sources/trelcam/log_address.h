#pragma once
// What the IP-camera module writes to the log: its own lines on standard error, and camera
// addresses only without their user information, so no user name or password reaches a log.
#include <string>
#include <string_view>

namespace trelcam {

// The address with any "user[:password]@" of its authority removed; everything else unchanged.
std::string AddressWithoutUser(std::string_view address);

void LogLine(const std::string& line);

}  // namespace trelcam
