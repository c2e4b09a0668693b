/*
 * Runs a Python server as a child process and exchanges data with it through files in the pages
 * folder: the port file, the routes and two request logs. Start comes first, since it sets the
 * folder, scheme and port that the other methods build on.
 */
#include "tests/tools/http_fixture.h"

#include <chrono>
#include <cctype>
#include <cstdlib>
#include <fstream>

#include <nlohmann/json.hpp>

#include "tests/tools/wait_for.h"

namespace kvtest {

bool HttpFixture::Start(const std::filesystem::path& pages, const std::filesystem::path& certificate,
                        const std::filesystem::path& key) {
    const char* source = std::getenv("KV_SOURCE_DIR");
    if (!source) return false;
    pages_ = pages;
    const std::filesystem::path portFile = pages / ".port";
    // A port file left by an earlier server would otherwise be taken for this one's, and the wait
    // below would end at once.
    std::filesystem::remove(portFile);
    std::vector<std::string> args = {(std::filesystem::path(source) / "tests/tools/http_fixture.py").string(),
                                     portFile.string(), pages.string()};
    if (!certificate.empty()) {
        args.push_back(certificate.string());
        args.push_back(key.string());
        scheme_ = "https";
    }
    if (!server_.Start("/usr/bin/python3", args)) return false;
    return WaitUntil(
        [&] {
            // While the file is missing or empty the read yields no port, so the wait tries again
            // every 20 ms for up to 10 seconds.
            std::ifstream(portFile) >> port_;
            return port_ > 0;
        },
        std::chrono::seconds(10), std::chrono::milliseconds(20));
}

std::string HttpFixture::Url(const std::string& path) const {
    return scheme_ + "://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<std::string> HttpFixture::Requests() const {
    std::vector<std::string> requests;
    std::ifstream log(pages_ / "requests.log");
    for (std::string line; std::getline(log, line);) requests.push_back(line);
    return requests;
}

}  // namespace kvtest

namespace kvtest {

void HttpFixture::SetRoute(const std::string& path, const std::string& routeJson) {
    routes_[path] = routeJson;
    // The whole table is written anew from routes_, so paths scripted earlier stay in force.
    nlohmann::json routes = nlohmann::json::object();
    for (const auto& [name, route] : routes_) routes[name] = nlohmann::json::parse(route);
    // The server reads the file for every request: a rename never shows it half written.
    const std::filesystem::path file = pages_ / "routes.json";
    // The temporary stream closes at the end of this statement, so the text is complete on disk
    // before the rename.
    std::ofstream(file.string() + ".tmp") << routes.dump();
    std::filesystem::rename(file.string() + ".tmp", file);
}

std::vector<HttpFixture::Request> HttpFixture::RecordedRequests() const {
    std::vector<Request> requests;
    std::ifstream log(pages_ / "requests.jsonl");
    for (std::string line; std::getline(log, line);) {
        const nlohmann::json entry = nlohmann::json::parse(line);
        Request request{entry["method"].get<std::string>(), entry["path"].get<std::string>(), {},
                        entry["body"].get<std::string>()};
        for (const auto& [name, value] : entry["headers"].items()) {
            std::string lower = name;
            // Header names are case-insensitive in HTTP; lower case lets a test look up
            // "content-type" however the client spelled it.
            for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            request.headers[lower] = value.get<std::string>();
        }
        requests.push_back(std::move(request));
    }
    return requests;
}

}  // namespace kvtest
