#include "tests/tools/http_fixture.h"

#include <chrono>
#include <cstdlib>
#include <fstream>

#include "tests/tools/wait_for.h"

namespace kvtest {

bool HttpFixture::Start(const std::filesystem::path& pages, const std::filesystem::path& certificate,
                        const std::filesystem::path& key) {
    const char* source = std::getenv("KV_SOURCE_DIR");
    if (!source) return false;
    pages_ = pages;
    const std::filesystem::path portFile = pages / ".port";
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
