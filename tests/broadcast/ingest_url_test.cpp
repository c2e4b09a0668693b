#include "broadcast/ingest_url.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Only ingest servers over rtmp, rtmps, ws and wss with a host may be streamed to; the reason
// names the scheme and never holds the path, where the key is.
TEST(IngestUrl, OnlyIngestSchemesWithAHostAreTaken) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"rtmp://live.example.net/app/key", ""},
        {"rtmps://live.example.net:443/app/key", ""},
        {"RTMP://live.example.net/app", ""},
        {"ws://127.0.0.1:8080/stream", ""},
        {"wss://[::1]:8443/stream?x=1", ""},
        {"rtmp://user:pass@live.example.net/app", ""},
        {"rtmp://h", ""},
        {"tee:[f=flv]rtmp://a.example.net/app/k1|[f=flv:onfail=ignore]rtmps://b.example.net/app/k2", ""},
        {"tee:rtmp://a.example.net/app/k1", ""},
        {"", "no scheme (rtmp, rtmps, ws or wss)"},
        {"/path/holiday-video.mp4", "no scheme (rtmp, rtmps, ws or wss)"},
        {"holiday-video.mp4", "no scheme (rtmp, rtmps, ws or wss)"},
        {" rtmp://live.example.net/app", "no scheme (rtmp, rtmps, ws or wss)"},
        {"C:\\video.mp4", "the scheme \"C\" is not rtmp, rtmps, ws or wss"},
        {"file:/home/ann/holiday-video.mp4", "the scheme \"file\" is not rtmp, rtmps, ws or wss"},
        {"file:///home/ann/holiday-video.mp4", "the scheme \"file\" is not rtmp, rtmps, ws or wss"},
        {"http://host/up.flv", "the scheme \"http\" is not rtmp, rtmps, ws or wss"},
        {"https://host/up.flv", "the scheme \"https\" is not rtmp, rtmps, ws or wss"},
        {"rtmpt://host/app", "the scheme \"rtmpt\" is not rtmp, rtmps, ws or wss"},
        {"pipe:1", "the scheme \"pipe\" is not rtmp, rtmps, ws or wss"},
        {"rtmp://", "no host in \"rtmp://\""},
        {"rtmp:///LeakedStreamKey42", "no host in \"rtmp://\""},
        {"rtmp://user:pass@/app/key", "no host in \"rtmp://\""},
        {"rtmp://:1935/app/key", "no host in \"rtmp://\""},
        {"rtmp://[]/app", "no host in \"rtmp://\""},
        {"rtmp:host/app", "no host in \"rtmp://\""},
        {"wss://?key", "no host in \"wss://\""},
        {"tee:rtmp://a.example.net/app|/tmp/copy.flv", "no scheme (rtmp, rtmps, ws or wss)"},
        {"tee:[f=flv]file:/tmp/copy.flv", "the scheme \"file\" is not rtmp, rtmps, ws or wss"},
        {"tee:[f=flv]rtmp://a/app|", "no scheme (rtmp, rtmps, ws or wss)"},
        {"tee:[f=flv", "no scheme (rtmp, rtmps, ws or wss)"},
        {"tee:rtmp://a/app\\|/tmp/x.flv", "a quoted or escaped \"tee:\" list"},
        {"tee:'rtmp://a/app'", "a quoted or escaped \"tee:\" list"},
        {"TEE:rtmp://a/app", "the scheme \"TEE\" is not rtmp, rtmps, ws or wss"},
    };
    for (const auto& [url, problem] : cases) EXPECT_EQ(bcast::IngestUrlProblem(url), problem) << url;
}
