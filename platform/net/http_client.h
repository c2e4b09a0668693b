#pragma once
// The one HTTP client of the program (libcurl): GET into memory or a file, POST of a form body,
// with the caller's headers. TLS always verifies the server's chain and host name, against the
// system CA store or a given CA file. Redirects are followed from HTTP to HTTPS and within
// HTTPS, never to plain HTTP. No cache and no cookie store: a cookie goes only where the caller
// puts it into the headers. Proxies come from the usual environment variables (http_proxy,
// https_proxy, no_proxy). Every request is bounded by a connect and a total time-out and ends
// early when its abort flag is set. Any thread may use its own client; a client runs one request
// at a time.
//
//   platform::net::HttpClient client({.totalTimeoutMs = 10000});
//   const auto response = client.Get("https://example.org/a", {{"Referer", "https://example.org/"}});
//   if (response.status == 200) Use(response.body);
#include <atomic>
#include <cstddef>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace platform::net {

struct HttpOptions {
    std::string caFile;            // empty: the system CA store
    int connectTimeoutMs = 5000;   // until the connection (and its TLS handshake) stands
    int totalTimeoutMs = 30000;    // the whole request, redirects included
    // Set from any thread: the request ends within about 50 ms and fails with "aborted".
    const std::atomic<bool>* abort = nullptr;
    std::string userAgent = "Kestrava";  // a "User-Agent" among the request headers replaces it
    // A body kept in memory that grows past this fails the request ("body too large").
    size_t maxBodyBytes = 16u << 20;
};

// Request headers in the order they are sent, e.g. {"Cookie", "a=b"}.
using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpResponse {
    // The final response's status; 0 when the request failed (no answer, a cut transfer, a refused
    // certificate or redirect, a time-out, an abort): `error` then says why and `body` is empty.
    long status = 0;
    std::string body;
    // The final response's headers, names in lower case (a repeated header keeps its last value).
    std::map<std::string, std::string> headers;
    std::string error;
};

class HttpClient {
public:
    explicit HttpClient(HttpOptions options = {});

    HttpResponse Get(const std::string& url, const HttpHeaders& headers = {}) const;
    // Writes the body to `file` (replacing it) instead of `body`; a failed request removes it.
    HttpResponse GetToFile(const std::string& url, const std::filesystem::path& file,
                           const HttpHeaders& headers = {}) const;
    // POSTs `form` ("a=1&b=2", already encoded) as application/x-www-form-urlencoded unless the
    // headers name another "Content-Type".
    HttpResponse PostForm(const std::string& url, const std::string& form, const HttpHeaders& headers = {}) const;

private:
    HttpOptions options_;
};

}  // namespace platform::net
