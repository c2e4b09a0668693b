// The HTTP client against the loopback fixture server: one plain and one HTTPS server with a CA
// made for the test.
#include "platform/net/http_client.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/sys/run_program.h"
#include "tests/tools/http_fixture.h"
#include "tests/tools/wait_for.h"

namespace {

using platform::net::HttpClient;
using platform::net::HttpOptions;
using Clock = std::chrono::steady_clock;

// The steady clock keeps changes of the system time out of the measured limits.
double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// GoogleTest builds a new fixture object for each test, so routes and recorded requests do not
// carry over from one test to the next.
class HttpClientNet : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep test programs running at the same time out of each
        // other's folders.
        folder_ = std::filesystem::temp_directory_path() /
                  ("kv-http-" + std::to_string(::getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder_ / "plain");
        std::filesystem::create_directories(folder_ / "tls");
        int status = -1;
        // KV_SOURCE_DIR must be set. The script has to finish before tls_ starts, because that
        // server is given the certificate and key from this folder; a failed assertion here skips
        // the test body.
        const std::string makeCa = std::string(std::getenv("KV_SOURCE_DIR")) + "/tests/tools/make_test_ca.sh";
        ASSERT_TRUE(platform::sys::RunProgramAndWait("/bin/sh", {makeCa, folder_.string()}, &status));
        ASSERT_EQ(status, 0);
        ASSERT_TRUE(plain_.Start(folder_ / "plain"));
        ASSERT_TRUE(tls_.Start(folder_ / "tls", folder_ / "server.pem", folder_ / "server.key"));
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    // Returns a new value on each call, so a test can change a limit or set the abort flag without
    // affecting others.
    HttpOptions Trusting() const { return {.caFile = (folder_ / "ca.pem").string()}; }

    std::filesystem::path folder_;
    kvtest::HttpFixture plain_;
    kvtest::HttpFixture tls_;
};

TEST_F(HttpClientNet, SendsTheCallersHeadersAndReturnsStatusBodyAndHeaders) {
    tls_.SetRoute("/api", R"({"status": 201, "headers": {"X-Answer": "yes"}, "body": "hello"})");
    const auto response = HttpClient(Trusting()).Get(tls_.Url("/api?q=1"), {{"Cookie", "a=b"}, {"Referer", "r"}});
    EXPECT_EQ(response.error, "");
    EXPECT_EQ(response.status, 201);
    EXPECT_EQ(response.body, "hello");
    // Response header names are looked up in lower case, however the server spelled them.
    EXPECT_EQ(response.headers.at("x-answer"), "yes");
    const auto requests = tls_.RecordedRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    // The route is set without the query, yet the recorded path keeps it.
    EXPECT_EQ(requests[0].path, "/api?q=1");
    EXPECT_EQ(requests[0].headers.at("user-agent"), "Kestrava");
    EXPECT_EQ(requests[0].headers.at("cookie"), "a=b");
    EXPECT_EQ(requests[0].headers.at("referer"), "r");
}

TEST_F(HttpClientNet, ACallersUserAgentReplacesTheDefaultAndNoCookieIsKept) {
    tls_.SetRoute("/api", R"({"headers": {"Set-Cookie": "session=1"}, "body": "x"})");
    const HttpClient client(Trusting());
    // The name is spelled unlike the usual User-Agent, and the caller's value must still replace
    // the default instead of joining it.
    EXPECT_EQ(client.Get(tls_.Url("/api"), {{"User-agent", "Other/1"}}).status, 200);
    // The same client asks again after a response that set a cookie. Neither that cookie nor the
    // earlier header may show up in this request.
    EXPECT_EQ(client.Get(tls_.Url("/api")).status, 200);
    const auto requests = tls_.RecordedRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].headers.at("user-agent"), "Other/1");
    EXPECT_EQ(requests[1].headers.at("user-agent"), "Kestrava");
    EXPECT_EQ(requests[1].headers.count("cookie"), 0u);
}

TEST_F(HttpClientNet, PostsAFormBody) {
    tls_.SetRoute("/form", R"({"body": "ok"})");
    const auto response = HttpClient(Trusting()).PostForm(tls_.Url("/form"), "a=1&b=two");
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, "ok");
    const auto requests = tls_.RecordedRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].body, "a=1&b=two");
    // The caller gives no content type; PostForm has to supply it.
    EXPECT_EQ(requests[0].headers.at("content-type"), "application/x-www-form-urlencoded");
}

TEST_F(HttpClientNet, GetsIntoAFileAndAFailedTransferLeavesNoFile) {
    tls_.SetRoute("/whole", R"({"body": "0123456789"})");
    tls_.SetRoute("/cut", R"({"body": "0123456789", "cut": 4})");
    const std::filesystem::path file = folder_ / "download.bin";
    const HttpClient client(Trusting());
    EXPECT_EQ(client.GetToFile(tls_.Url("/whole"), file).status, 200);
    std::stringstream text;
    text << std::ifstream(file).rdbuf();
    EXPECT_EQ(text.str(), "0123456789");
    // The path still holds the complete first download, so the last check also shows that a failed
    // transfer does not leave the older file behind.
    const auto cut = client.GetToFile(tls_.Url("/cut"), file);
    EXPECT_EQ(cut.status, 0);
    EXPECT_NE(cut.error, "");
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(HttpClientNet, ACutTransferIsAFailureWithNoBody) {
    // Both transports are tried because TLS has a closing message of its own, which plain TCP
    // lacks, so a broken-off stream is noticed in different ways.
    for (const bool tls : {false, true}) {
        SCOPED_TRACE(tls ? "https" : "http");
        kvtest::HttpFixture& server = tls ? tls_ : plain_;
        server.SetRoute("/cut", R"({"status": 200, "body": "0123456789", "cut": 3})");
        const auto response = HttpClient(Trusting()).Get(server.Url("/cut"));
        // The route answers 200 and sends some bytes first. A failure must still read as status 0
        // with an empty body, so a caller cannot take part of an answer for the whole.
        EXPECT_EQ(response.status, 0);
        EXPECT_EQ(response.body, "");
        EXPECT_NE(response.error, "");
    }
}

TEST_F(HttpClientNet, ABodyOverTheLimitIsAFailure) {
    tls_.SetRoute("/big", R"({"body": ")" + std::string(5000, 'x') + R"("})");
    HttpOptions options = Trusting();
    options.maxBodyBytes = 4096;
    const auto refused = HttpClient(options).Get(tls_.Url("/big"));
    EXPECT_EQ(refused.status, 0);
    EXPECT_EQ(refused.body, "");
    EXPECT_EQ(refused.error, "body too large");
    // The limit is inclusive: 5000 bytes pass at 5000, while the same body was refused at 4096.
    options.maxBodyBytes = 5000;
    EXPECT_EQ(HttpClient(options).Get(tls_.Url("/big")).body.size(), 5000u);
}

TEST_F(HttpClientNet, FollowsARedirectToHttpsButNeverOneToHttp) {
    tls_.SetRoute("/api", R"({"body": "secure"})");
    plain_.SetRoute("/api", R"({"body": "plain"})");
    // The two redirects point at the other server, whose address is known because SetUp has
    // already started both.
    plain_.SetRoute("/up", R"({"redirect": ")" + tls_.Url("/api") + R"("})");
    tls_.SetRoute("/down", R"({"redirect": ")" + plain_.Url("/api") + R"("})");
    const HttpClient client(Trusting());

    const auto up = client.Get(plain_.Url("/up"));
    EXPECT_EQ(up.status, 200);
    EXPECT_EQ(up.body, "secure");

    const auto down = client.Get(tls_.Url("/down"));
    // A refused redirect counts as a failed request; the redirect response itself is not handed
    // back.
    EXPECT_EQ(down.status, 0);
    EXPECT_EQ(down.body, "");
    EXPECT_NE(down.error, "");
    EXPECT_EQ(plain_.Requests(), std::vector<std::string>{"GET /up"});  // /api over HTTP never asked
}

TEST_F(HttpClientNet, RefusesAnUntrustedCertificateOrAWrongHostName) {
    tls_.SetRoute("/api", R"({"body": "secure"})");
    const std::string otherCa = (folder_ / "other-ca.pem").string();
    const std::string ownCa = (folder_ / "ca.pem").string();
    // Same server and port under another name, paired with the right CA, so this case can fail
    // only on the host name.
    const std::string wrongHost = "https://localhost:" + std::to_string(tls_.Port()) + "/api";
    // The route would answer each of these requests, so a failure has to come from checking the
    // certificate.
    struct Case {
        const char* what;
        std::string caFile;
        std::string url;
    } cases[] = {
        {"another CA", otherCa, tls_.Url("/api")},
        {"the system store", "", tls_.Url("/api")},
        {"a host the certificate does not name", ownCa, wrongHost},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto response = HttpClient({.caFile = c.caFile}).Get(c.url);
        EXPECT_EQ(response.status, 0);
        EXPECT_EQ(response.body, "");
        EXPECT_NE(response.error, "");
    }
    EXPECT_EQ(tls_.Requests(), std::vector<std::string>{});  // no request passed the handshake
}

TEST_F(HttpClientNet, AServerThatNeverAnswersEndsTheRequestAtItsTotalTimeOut) {
    tls_.SetRoute("/silent", R"({"stall": true})");
    HttpOptions options = Trusting();
    options.totalTimeoutMs = 1000;
    const auto start = Clock::now();
    const auto response = HttpClient(options).Get(tls_.Url("/silent"));
    const double took = SecondsSince(start);
    EXPECT_EQ(response.status, 0);
    EXPECT_NE(response.error, "");
    // The lower bound shows that the request waited for its time-out and did not fail early for
    // another reason; the upper one leaves room for a slow machine.
    EXPECT_GT(took, 0.9);
    EXPECT_LT(took, 5.0);
}

TEST_F(HttpClientNet, TheAbortFlagEndsAWaitingRequestAtOnce) {
    tls_.SetRoute("/silent", R"({"stall": true})");
    std::atomic<bool> abort{false};
    HttpOptions options = Trusting();
    // Far longer than the test should take, so the time-out cannot be what ends the request.
    options.totalTimeoutMs = 60000;
    // The options hold a pointer to the flag, so the flag must outlive the request.
    options.abort = &abort;
    Clock::time_point abortedAt;
    std::thread aborter([&] {
        // Waits until the server has recorded the request. Setting the flag sooner could stop the
        // client before it sends anything, which the next test covers.
        kvtest::WaitUntil([&] { return !tls_.Requests().empty(); });
        // Taken before the flag is set, so the measured delay includes the whole reaction of the
        // client.
        abortedAt = Clock::now();
        abort = true;
    });
    const auto response = HttpClient(options).Get(tls_.Url("/silent"));
    const auto endedAt = Clock::now();
    // The join comes before abortedAt is read, because the other thread writes it. endedAt is
    // taken earlier so that waiting for the thread does not count.
    aborter.join();
    EXPECT_EQ(response.status, 0);
    EXPECT_EQ(response.error, "aborted");
    EXPECT_LT(std::chrono::duration<double>(endedAt - abortedAt).count(), 1.0);
}

TEST_F(HttpClientNet, AnAbortSetBeforeTheRequestSendsNothing) {
    std::atomic<bool> abort{true};
    HttpOptions options = Trusting();
    options.abort = &abort;
    // The error text is the same as for a request aborted while it waits, so callers need to test
    // for one value only.
    EXPECT_EQ(HttpClient(options).Get(tls_.Url("/api")).error, "aborted");
    EXPECT_EQ(tls_.Requests(), std::vector<std::string>{});
}

TEST_F(HttpClientNet, ANonHttpAddressOrAClosedPortFailsAtOnce) {
    // Covers two schemes other than HTTP, a port where no server is expected to listen, and text
    // that is no address at all.
    for (const std::string& url : {std::string("file:///etc/passwd"), std::string("ftp://127.0.0.1/"),
                                  std::string("http://127.0.0.1:1/"), std::string("not a url")}) {
        SCOPED_TRACE(url);
        const auto start = Clock::now();
        const auto response = HttpClient(Trusting()).Get(url);
        EXPECT_EQ(response.status, 0);
        EXPECT_EQ(response.body, "");
        EXPECT_NE(response.error, "");
        // The default time-outs are in force here, so the limit shows that the failure is reported
        // without a long wait.
        EXPECT_LT(SecondsSince(start), 5.0);
    }
}

}  // namespace
