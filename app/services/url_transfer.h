#pragma once
// The update check's two transfers: a URL read into memory and a URL downloaded into a file.
// Only an answer with status 200 counts; every failure is logged with the address.
//
//   std::string text;
//   if (ReadUrlToMemory(base + "ver.txt", text, {})) Parse(text);
#include <filesystem>
#include <string>

#include "platform/net/http_client.h"

namespace kestrava {

// `text` gets the body up to its first zero byte. Logs "Reading from \"<url>\"".
bool ReadUrlToMemory(const std::string& url, std::string& text, const platform::net::HttpOptions& http);

// Writes the body into `file` (replacing it). On failure `file` is gone. Logs
// "Downloading \"<url>\" to \"<file>\"".
bool DownloadToFile(const std::string& url, const std::filesystem::path& file, const platform::net::HttpOptions& http);

}  // namespace kestrava
