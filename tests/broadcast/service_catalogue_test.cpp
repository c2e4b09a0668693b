#include "broadcast/ingest_hosts.h"
#include "broadcast/service_catalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

namespace {

// The build copies res/ingest-hosts.tsv beside the tests as beside the programs.
std::filesystem::path SourceTable() { return DefaultIngestHostTable(); }

std::vector<std::string> Labels(const ServiceInfo& row) {
    std::vector<std::string> labels;
    for (const auto& server : row.servers) labels.push_back(server.first);
    return labels;
}

class ServiceCatalogueTest : public testing::Test {
protected:
    void TearDown() override { InitServiceCatalogue(SourceTable()); }
};

}  // namespace

TEST_F(ServiceCatalogueTest, RowsNamesIconsAndServerCountsInOrder) {
    EXPECT_TRUE(InitServiceCatalogue(SourceTable()).empty());
    struct Row { const char* name; const char* icon; size_t servers; } expected[] = {
        {"MyFreeCams", "IDI_STREAM_MFC", 1},      {"CamSoda", "IDI_STREAM_SODA", 1},
        {"Chaturbate", "IDI_STREAM_CHATUR", 1},   {"Facebook Live", "IDI_STREAM_FB", 1},
        {"BongaCams", "IDI_STREAM_BONGA", 1},     {"Mixer", "IDI_STREAM_MIXER", 14},
        {"Twitch", "IDI_STREAM_TWITCH", 41},      {"YouTube", "IDI_STREAM_YOUTUBE", 2},
        {"Custom", "IDI_STREAM_CUSTOM", 0},       {"Cam4", "IDI_STREAM_CAM4", 1},
        {"CamPlace", "IDI_STREAM_CAMPLACE", 1},   {"Streamate", "IDI_STREAM_STREAMATE", 1},
        {"StripChat", "IDI_STREAM_STRIPCHAT", 1}, {"OnlyFans", "IDI_STREAM_ONLYFANS", 1},
    };
    const auto& rows = GetServiceCatalogue();
    ASSERT_EQ(rows.size(), 14u);
    for (int32_t i = 0; i < 14; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].index, i);
        EXPECT_EQ(rows[i].displayName, expected[i].name);
        EXPECT_EQ(rows[i].iconName, expected[i].icon);
        ASSERT_EQ(rows[i].servers.size(), expected[i].servers);
        if (expected[i].servers == 1) {
            EXPECT_EQ(rows[i].servers[0].first, "Global");
        }
        EXPECT_EQ(FindServiceInfo(i), &rows[i]);
    }
    EXPECT_EQ(FindServiceInfo(kCustomServiceIndex)->displayName, "Custom");
    EXPECT_TRUE(FindServiceInfo(kCustomServiceIndex)->servers.empty());
    for (int32_t outside : {-1, 14, 1000, INT32_MIN, INT32_MAX}) EXPECT_EQ(FindServiceInfo(outside), nullptr) << outside;
}

TEST_F(ServiceCatalogueTest, RegionLabelsKeepTheirOrderAndOddBlanks) {
    InitServiceCatalogue(SourceTable());
    std::vector<std::string> mixer = Labels(*FindServiceInfo(5));
    EXPECT_EQ(mixer.front(), "Asia: Tokyo");
    EXPECT_EQ(mixer[12], "US: Seattle ");
    EXPECT_EQ(mixer.back(), "US: Washington DC");
    std::vector<std::string> twitch = Labels(*FindServiceInfo(6));
    EXPECT_EQ(twitch.front(), "US Central: Dallas, TX");
    EXPECT_EQ(twitch[6], "US West: San Jose,CA");
    EXPECT_EQ(twitch[7], "Salt Lake City, UT");
    EXPECT_EQ(twitch.back(), "Europe: Austria, Vienna");
    EXPECT_EQ(Labels(*FindServiceInfo(7)), (std::vector<std::string>{"Global", "Backup"}));
}

TEST_F(ServiceCatalogueTest, UrlsTakeSchemePortAndPathOfTheService) {
    InitServiceCatalogue(SourceTable());
    struct Case { int32_t service; size_t server; const char* url; } cases[] = {
        {0, 0, "rtmp://publish.myfreecams.com/NxServer"},
        {1, 0, "rtmp://obs-ingest-na.camsoda.com:1935/cam_obs"},
        {3, 0, "rtmps://rtmp-api.facebook.com:443/rtmp"},
        {4, 0, "rtmp://auto.origin.gnsbc.com:1934/live"},
        {5, 12, "rtmp://ingest-sea.mixer.com:1935/beam"},
        {6, 40, "rtmp://live-vie.twitch.tv/app/"},
        {7, 0, "rtmp://a.rtmp.youtube.com/live2"},
        {7, 1, "rtmp://b.rtmp.youtube.com/live2?backup=1"},
        {11, 0, ""},  // no host known: the user types the address
        {13, 0, "rtmp://route0.onlyfans.com/live"},
    };
    for (const auto& c : cases) EXPECT_EQ(FindServiceInfo(c.service)->servers[c.server].second, c.url) << c.url;
}

TEST_F(ServiceCatalogueTest, HostTableProblemsAreReportedAndTheRowsStayComplete) {
    auto table = testing::TempDir() + "/hosts.tsv";
    std::ofstream(table, std::ios::binary) << "# comment\r\n\r\n"
                                              "0\tGlobal\tmfc.example\r\n"
                                              "1\tGlobal\n"                          // two fields
                                              "x1\tGlobal\thost\n"                   // no index
                                              "2\tGlobal\tevil/host?x=\n"            // not a host
                                              "0\tGlobal\tagain.example\n"           // repeated
                                              "3\tNowhere\tfb.example\n";            // no such server
    std::vector<std::string> errors = InitServiceCatalogue(table);
    ASSERT_GE(errors.size(), 5u);
    EXPECT_EQ(errors[0].rfind("line 4: ", 0), 0u) << errors[0];
    EXPECT_EQ(errors[1].rfind("line 5: ", 0), 0u) << errors[1];
    EXPECT_EQ(errors[2].rfind("line 6: ", 0), 0u) << errors[2];
    EXPECT_EQ(errors[3], "line 7: repeats the server of line 3");
    EXPECT_NE(std::find(errors.begin(), errors.end(), "no line for service 7, server \"Backup\""), errors.end());
    EXPECT_NE(std::find(errors.begin(), errors.end(), "line 8: service 3 has no server \"Nowhere\""), errors.end());
    ASSERT_EQ(GetServiceCatalogue().size(), 14u);
    EXPECT_EQ(FindServiceInfo(0)->servers[0].second, "rtmp://mfc.example/NxServer");
    EXPECT_EQ(FindServiceInfo(2)->servers[0].second, "");
    EXPECT_EQ(FindServiceInfo(6)->servers.size(), 41u);

    errors = InitServiceCatalogue(testing::TempDir() + "/missing.tsv");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "cannot be read: No such file or directory");
    EXPECT_EQ(FindServiceInfo(5)->servers.size(), 14u);
    EXPECT_EQ(FindServiceInfo(5)->servers[0].second, "");
}

TEST(IngestHosts, TheShippedTableIsClean) {
    std::vector<std::string> errors;
    auto hosts = LoadIngestHosts(DefaultIngestHostTable(), errors);
    ASSERT_TRUE(hosts.has_value());
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(hosts->size(), 67u);
}

TEST(ServiceCatalogue, UsageLabelNamesOnlyTheServerOfCustomChannels) {
    ServiceInfo custom{8, "Custom", "IDI_STREAM_CUSTOM", {}};
    ServiceInfo twitch{6, "Twitch", "IDI_STREAM_TWITCH", {}};
    struct Case { const ServiceInfo* service; const char* url; const char* label; } cases[] = {
        {&custom, "rtmp://ingest.example:1935/live/secret-key", "rtmp://ingest.example:1935"},
        {&custom, "rtmps://user:pass@ingest.example/app?token=t", "rtmps://ingest.example"},
        {&custom, "srt://[::1]:9000#frag", "srt://[::1]:9000"},
        {&custom, "tee:rtmp://a/b|rtmp://c/d", ""},
        {&custom, "ingest.example/live", ""},
        {&twitch, "rtmp://live-vie.twitch.tv/app/key", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(StreamUsageLabel(*c.service, c.url), c.label) << c.url;
    ServiceInfo lower{8, "customized", "", {}};
    EXPECT_EQ(StreamUsageLabel(lower, "ws://h:1/x"), "ws://h:1");
}
