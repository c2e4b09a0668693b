#include "base/url_parts.h"

#include <gtest/gtest.h>

#include <string>

namespace {
struct Expected {
    const char* url;
    const char* scheme;
    const char* host;
    const char* port;
    const char* path;
    const char* user;
    const char* password;
    const char* extra;
};
}  // namespace

TEST(UrlParts, SplitsTable) {
    const Expected cases[] = {
        {"https://www.example.com/live?x=1#top", "https", "www.example.com", "443", "/live", "", "", "?x=1#top"},
        {"http://host", "http", "host", "80", "", "", "", ""},
        {"HTTP://host:8080/a/b", "HTTP", "host", "8080", "/a/b", "", "", ""},
        {"ftp://u:p%40ss@files.example.org/dir", "ftp", "files.example.org", "21", "/dir", "u", "p@ss", ""},
        {"rtsp://admin:secret@10.0.0.2:554/stream1", "rtsp", "10.0.0.2", "554", "/stream1", "admin", "secret", ""},
        {"rtmp://live.example.net/app", "rtmp", "live.example.net", "0", "/app", "", "", ""},
        {"file:///home/user/page%20one.html", "file", "", "0", "/home/user/page one.html", "", "", ""},
        {"http://[::1]:8080/x", "http", "::1", "8080", "/x", "", "", ""},
        {"http://user@host/", "http", "host", "80", "/", "user", "", ""},
        {"ws://host:00081", "ws", "host", "81", "", "", "", ""},
    };
    for (const auto& c : cases) {
        CUrlParts p(c.url);
        EXPECT_EQ(p.scheme, c.scheme) << c.url;
        EXPECT_EQ(p.hostName, c.host) << c.url;
        EXPECT_EQ(p.port, c.port) << c.url;
        EXPECT_EQ(p.urlPath, c.path) << c.url;
        EXPECT_EQ(p.userName, c.user) << c.url;
        EXPECT_EQ(p.password, c.password) << c.url;
        EXPECT_EQ(p.extraInfo, c.extra) << c.url;
    }
}

TEST(UrlParts, FailuresLeaveEveryPartEmpty) {
    const std::string longHost(256, 'h');
    const std::string failures[] = {
        "",
        "www.example.com/path",   // no scheme
        "://host",                // empty scheme
        "1http://host",           // scheme must start with a letter
        "http://host:99999/",     // port out of range
        "http://host:8o/",        // port not a number
        "http://[::1/",           // unclosed bracket
        "http://" + longHost + "/",  // host longer than its field
        "http://host/" + std::string(2048, 'p'),
    };
    for (const auto& url : failures) {
        CUrlParts p(url);
        EXPECT_TRUE(p.scheme.empty() && p.hostName.empty() && p.port.empty() && p.urlPath.empty() &&
                    p.userName.empty() && p.password.empty() && p.extraInfo.empty())
            << url;
    }
    CUrlParts fits("http://" + std::string(255, 'h') + "/");
    EXPECT_EQ(fits.hostName.size(), 255u);
}

TEST(UrlParts, MaskHidesOnlyThePasswordTable) {
    const std::pair<const char*, const char*> cases[] = {
        {"rtsp://admin:secret@10.0.0.2:554/stream1", "rtsp://admin:****@10.0.0.2:554/stream1"},
        {"rtsp://admin:a@b:c@cam.local", "rtsp://admin:****@cam.local"},    // "@" inside the password
        {"http://u:p@host/path@x?y=a:b@c", "http://u:****@host/path@x?y=a:b@c"},  // "@" after the host
        {"rtsp://admin:@cam.local/", "rtsp://admin:@cam.local/"},          // empty password
        {"rtsp://admin@cam.local/", "rtsp://admin@cam.local/"},
        {"http://host:8080/a:b@c", "http://host:8080/a:b@c"},
        {"cam.local/u:p@x", "cam.local/u:p@x"},  // no scheme: nothing is user information
        {"", ""},
    };
    for (const auto& [url, shown] : cases) EXPECT_EQ(MaskUrlPassword(url), shown) << url;
}
