/*
 * Makes one GET per call, into a string or a file, and reduces the outcome to true or false. Both
 * functions log the address with its password masked and let Answered judge the response, so they
 * agree on what counts as success.
 */
#include "app/services/url_transfer.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

#include "base/logfile.h"
#include "base/url_parts.h"
#include "platform/sys/result_code.h"

namespace kestrava {

namespace {

// True for a 200 answer; else logs why the address gave nothing.
bool Answered(const platform::net::HttpResponse& response, const std::string& url) {
    if (response.status == 200) return true;
    // Status 0 means the client has its own error text; otherwise the code is reported, as in
    // "HTTP status 404".
    const std::string why =
        response.status == 0 ? response.error : "HTTP status " + std::to_string(response.status);
    g_logfile.PrintA("Error 0x%08X connecting to \"%s\": %s", platform::sys::kResultFail,
                     MaskUrlPassword(url).c_str(), why.c_str());
    return false;
}

}  // namespace

bool ReadUrlToMemory(const std::string& url, std::string& text, const platform::net::HttpOptions& http) {
    // Cleared first, so a failed read leaves no old content behind.
    text.clear();
    g_logfile.PrintA("Reading from \"%s\"", MaskUrlPassword(url).c_str());
    const platform::net::HttpResponse response = platform::net::HttpClient(http).Get(url);
    if (!Answered(response, url)) return false;
    // Without a zero byte, find gives npos and substr takes the whole body.
    text = response.body.substr(0, response.body.find('\0'));
    return true;
}

bool DownloadToFile(const std::string& url, const std::filesystem::path& file, const platform::net::HttpOptions& http) {
    g_logfile.PrintA("Downloading \"%s\" to \"%s\"", MaskUrlPassword(url).c_str(), file.c_str());
    // The temporary stream creates or empties the file and closes it before the body runs, so an
    // unwritable path fails before a request is sent.
    if (!std::ofstream(file, std::ios::binary | std::ios::trunc)) {
        g_logfile.PrintA("Error 0x%08X creating file \"%s\"", platform::sys::ResultFromErrno(errno), file.c_str());
        return false;
    }
    const platform::net::HttpResponse response = platform::net::HttpClient(http).GetToFile(url, file);
    if (Answered(response, url)) return true;
    // An error page is no installer.
    std::error_code ignored;
    // With the error_code overload a failed removal does not throw.
    std::filesystem::remove(file, ignored);
    return false;
}

}  // namespace kestrava
