#pragma once
// The loopback HTTP fixture server (tests/tools/http_fixture.py) from a test: serves the files
// of a folder on 127.0.0.1 at a port of its own, answers scripted paths as told (status, headers,
// body, a redirect, a cut transfer, silence), "/stall" never answers, anything else is a 404.
// Every request is recorded. The server ends with this object (and with the test process, should
// that die first).
//
//   kvtest::HttpFixture server;
//   ASSERT_TRUE(server.Start(pagesFolder));
//   Load(server.Url("/red.html"));
//   EXPECT_EQ(server.Requests(), std::vector<std::string>{"GET /red.html"});
//   server.SetRoute("/api", R"({"status": 500, "body": "busy"})");
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/sys/run_program.h"

namespace kvtest {

class HttpFixture {
public:
    // Plain HTTP, or HTTPS with a certificate and key (make_test_ca.sh's server.pem, server.key).
    // False when the server did not listen within a few seconds.
    bool Start(const std::filesystem::path& pages, const std::filesystem::path& certificate = {},
               const std::filesystem::path& key = {});
    int Port() const { return port_; }
    // "http://127.0.0.1:<port>" + path ("https" when started with a certificate).
    std::string Url(const std::string& path) const;
    // "GET /path" for every request so far, in order.
    std::vector<std::string> Requests() const;

    // After Start: scripts `path` (no query) with a route object of http_fixture.py, replacing an
    // earlier one.
    void SetRoute(const std::string& path, const std::string& routeJson);

    struct Request {
        std::string method;
        std::string path;  // with its query
        std::map<std::string, std::string> headers;  // names in lower case
        std::string body;
    };
    // Every request so far, in order, with its headers and body.
    std::vector<Request> RecordedRequests() const;

private:
    std::map<std::string, std::string> routes_;
    platform::sys::PeerProcess server_;
    std::filesystem::path pages_;
    std::string scheme_ = "http";
    int port_ = 0;
};

}  // namespace kvtest
