#pragma once
// Cached pictures of an older program version may not fit this one: when the stored "appver"
// differs from the running version, the cache files in the user data folder are deleted once.
#include <string>

// Cleans when "appver" is not `versionText` and stores it; true when it cleaned.
bool CleanCacheFiles(const std::string& versionText);
// The same for the running executable's major.minor.build.
void CleanCacheFiles();
