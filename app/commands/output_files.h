#pragma once
// What snapshots and recordings share: their files are named by the local time, and Ctrl opens
// their folder in the file manager instead of writing anything.
#include <string>

namespace kestrava {

// The local time as 14 digits, year first ("%Y%m%d%H%M%S"): the files sort by name in the order
// they were made, and two in one second share a name.
std::string LocalTimeDigits();

// Opens the folder with the user's file manager; a folder that cannot be opened gets one log line.
void OpenOutputFolder(const std::string& folder);

}  // namespace kestrava
