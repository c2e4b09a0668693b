#pragma once
// The fake restream backend for the session tests: make_test_ca.sh's CA and certificate, the HTTPS
// fixture server (http_fixture.py) answering the session-start path, and fake_restream.py, the
// session's TLS WebSocket server that answers commands as its script says and records every
// message. Both listen on 127.0.0.1 at ports of their own and end with this object.
//
//   kvtest::FakeRestream backend;
//   ASSERT_TRUE(backend.Start(folder));
//   bcast::Restreaming().caFile = backend.CaFile();
//   EXPECT_EQ(bcast::RestreamStartSession(backend.SessionStartUrl()), 0);
//   EXPECT_TRUE(kvtest::WaitUntil([&] { return backend.Received().size() == 1; }));
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/sys/run_program.h"
#include "tests/tools/http_fixture.h"

namespace kvtest {

class FakeRestream {
public:
    // False when the CA could not be made or a server did not listen within a few seconds. The
    // session-start path answers success with SocketUrl(), session id "sid-1" and token "tok-1".
    bool Start(const std::filesystem::path& folder);

    // The HTTPS session-start address, its query awaiting the user's id like the real one's.
    std::string SessionStartUrl() const { return http_.Url(kStartPath) + "?user="; }
    // "wss://127.0.0.1:<port>/session".
    std::string SocketUrl() const;
    std::string CaFile() const { return (folder_ / "ca.pem").string(); }
    std::string OtherCaFile() const { return (folder_ / "other-ca.pem").string(); }

    // The session-start path's answer: a route object of http_fixture.py.
    void SetSessionStartRoute(const std::string& routeJson) { http_.SetRoute(kStartPath, routeJson); }
    // The WebSocket server's script (fake_restream.py), read at each new connection.
    void SetScript(const nlohmann::json& script) const;

    HttpFixture& Http() { return http_; }
    // Every event of the WebSocket server so far, in order ({"event": ..., "text": ...}).
    std::vector<nlohmann::json> Events() const;
    // The text messages the server received, each parsed (null where one was not JSON).
    std::vector<nlohmann::json> Received() const;
    // The events named `event` so far.
    int Count(const std::string& event) const;

    static constexpr const char* kStartPath = "/get_api_url";

private:
    std::filesystem::path folder_;
    HttpFixture http_;
    platform::sys::PeerProcess socketServer_;
    int socketPort_ = 0;
};

}  // namespace kvtest
