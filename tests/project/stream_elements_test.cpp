#include "project/stream_elements.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/sys/secret_box.h"
#include "project/protected_text.h"
#include "project/xml_file.h"
#include "project/xml_node.h"
#include "test_support.h"

using kestrava::CXmlFile;
using kestrava::CXmlNode;

namespace {

class StreamElementsTest : public kvtest::ScratchTest {
protected:
    std::string WriteChannels(const std::vector<StreamChannel>& channels) {
        const auto path = dir_ / "streams.xml";
        {
            CXmlFile file(CXmlFile::kWrite);
            file.Open(path);
            file.OpenTag("project").WriteStreams(channels).CloseTag();
        }
        return kvtest::ReadFile(path);
    }
    std::vector<StreamChannel> ReadChannels(const std::string& document) {
        const auto path = dir_ / "streams.xml";
        kvtest::WriteFile(path, document);
        CXmlNode root;
        {
            CXmlFile file(CXmlFile::kRead);
            file.Open(path);
            CXmlNode::ReadTree(file, root);
        }
        std::vector<StreamChannel> channels(1);  // stale content is dropped
        kestrava::ReadStreamsElement(&root, channels);
        return channels;
    }

    static StreamChannel Channel(const char* name, int32_t service, const char* key, const char* pass,
                                 const char* token, bool active) {
        StreamChannel c;
        c.displayName = name;
        c.serviceIndex = service;
        c.url = "rtmp://127.0.0.1/live";
        c.streamKey = key;
        c.user = "me";
        c.password = pass;
        c.token = token;
        c.preset = "sid-1";
        c.active = active;
        c.streamIndex = 3;
        return c;
    }
};

}  // namespace

TEST_F(StreamElementsTest, ChannelsRoundTripWithSecretsAbsentFromTheText) {
    const std::vector<StreamChannel> channels{
        Channel("Main", 2, "live_1234_secretkey", "hunter2 \"<&>\"", "tok-ABC", true),
        Channel("Backup", -1, "", "", "", false),
        Channel("Ünïcode", 7, "k\xC3\xA9y", "p", "t", true),
    };
    const std::string text = WriteChannels(channels);
    for (const char* secret : {"live_1234_secretkey", "hunter2", "tok-ABC", "k\xC3\xA9y"})
        EXPECT_EQ(text.find(secret), std::string::npos) << secret;
    EXPECT_NE(text.find("<stream channel=\"-1\" name=\"Backup\" url=\"" + std::string(kestrava::kProtectedMark)),
              std::string::npos);
    EXPECT_NE(text.find("\" key=\"\" user=\"me\" pass=\"\" token=\"\" preset=\"sid-1\" active=\"0\"></stream>"),
              std::string::npos);
    const std::vector<StreamChannel> back = ReadChannels(text);
    ASSERT_EQ(back.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(back[i].displayName, channels[i].displayName);
        EXPECT_EQ(back[i].serviceIndex, channels[i].serviceIndex);
        EXPECT_EQ(back[i].url, channels[i].url);
        EXPECT_EQ(back[i].streamKey, channels[i].streamKey);
        EXPECT_EQ(back[i].user, channels[i].user);
        EXPECT_EQ(back[i].password, channels[i].password);
        EXPECT_EQ(back[i].token, channels[i].token);
        EXPECT_EQ(back[i].preset, channels[i].preset);
        EXPECT_EQ(back[i].active, channels[i].active);
        EXPECT_EQ(back[i].streamIndex, -1);
    }
}

// Every address is sealed like a key, bound to "url" (a key pasted into the path is as secret as
// a password in the user information); a plain one, as older files hold it, still reads.
TEST_F(StreamElementsTest, AddressesAreSealed) {
    struct Case {
        const char* url;
        bool sealed;
    } cases[] = {
        {"rtmp://alice:HuntEr2Pass@live.example.net/app", true},
        {"rtmps://alice@live.example.net:443/app", true},
        {"tee:[f=flv]rtmp://a.example.net/app|[f=flv]rtmp://bob:Secret9@b.example.net/app", true},
        {"rtmp://live.example.net/app/live_SecretPathKey", true},
        {"rtmp://live.example.net/app/user@example.net", true},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        StreamChannel channel = Channel("C", 1, "", "", "", true);
        channel.url = c.url;
        const std::string text = WriteChannels({channel});
        const std::string sealedAttribute = std::string("url=\"") + std::string(kestrava::kProtectedMark);
        EXPECT_EQ(text.find(sealedAttribute) != std::string::npos, c.sealed);
        for (const char* secret : {"HuntEr2Pass", "Secret9", "alice", "SecretPathKey", "example"})
            EXPECT_EQ(text.find(secret), std::string::npos);
        const auto back = ReadChannels(text);
        ASSERT_EQ(back.size(), 1u);
        EXPECT_EQ(back[0].url, c.url);
    }
    const auto plain = ReadChannels("<project><streams><stream url=\"rtmp://bob:pw@h/app\"/></streams></project>");
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain[0].url, "rtmp://bob:pw@h/app");
    const std::string sealedKey = kestrava::ProtectText("rtmp://bob:pw@h/app", "key");
    const auto moved = ReadChannels("<project><streams><stream url=\"" + sealedKey + "\"/></streams></project>");
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(moved[0].url, "") << "a value sealed for the key does not open as the address";
}

TEST_F(StreamElementsTest, NoChannelsWriteNoElement) {
    EXPECT_EQ(WriteChannels({}), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<project></project>\n");
    EXPECT_TRUE(ReadChannels("<project></project>").empty());
}

TEST_F(StreamElementsTest, PlainValuesReadAsTheyAreAndForeignSealsReadEmpty) {
    const std::string sealedElsewhere = std::string(kestrava::kProtectedMark) + "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA";
    const auto back = ReadChannels("<project><streams><stream key=\"plainkey\" pass=\"plainpass\" token=\"" +
                                   sealedElsewhere + "\"/></streams></project>");
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].streamKey, "plainkey");
    EXPECT_EQ(back[0].password, "plainpass");
    EXPECT_EQ(back[0].token, "");
    // Written again, the plain values are stored protected.
    const std::string text = WriteChannels(back);
    EXPECT_EQ(text.find("plainkey"), std::string::npos);
    EXPECT_NE(text.find(std::string("key=\"") + std::string(kestrava::kProtectedMark)), std::string::npos);
}

// Each sealed value is bound to its attribute: pasted into another one it reads as empty. Values
// sealed before the binding (the first mark) still open wherever they stand.
TEST_F(StreamElementsTest, SealedValuesOpenOnlyInTheAttributeTheyWereSealedFor) {
    const std::string key = kestrava::ProtectText("the key", "key");
    const std::string pass = kestrava::ProtectText("the pass", "pass");
    const std::string unbound =
        std::string(kestrava::kUnboundProtectedMark) + *platform::sys::SealText("old token");
    struct Case {
        const char* name;
        std::string key, pass, token;           // attribute values as found in the file
        std::string readKey, readPass, readToken;
    };
    const std::vector<Case> cases = {
        {"each in its own place", key, pass, unbound, "the key", "the pass", "old token"},
        {"key pasted into pass", key, key, "", "the key", "", ""},
        {"pass and key swapped", pass, key, "", "", "", ""},
        {"key as token", "", "", key, "", "", ""},
        {"unbound value anywhere", unbound, unbound, unbound, "old token", "old token", "old token"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto back = ReadChannels("<project><streams><stream key=\"" + c.key + "\" pass=\"" + c.pass +
                                       "\" token=\"" + c.token + "\"/></streams></project>");
        ASSERT_EQ(back.size(), 1u);
        EXPECT_EQ(back[0].streamKey, c.readKey);
        EXPECT_EQ(back[0].password, c.readPass);
        EXPECT_EQ(back[0].token, c.readToken);
    }
}

TEST_F(StreamElementsTest, ReaderRules) {
    const auto back = ReadChannels(
        "<project><other><deep><streams>"
        "<stream active=\"0\" channel=\" 4\"/>"
        "<stream active=\"0x\"/>"
        "<stream active=\"\"/>"
        "<stream active=\"no\" Name=\"case differs\" vsw=\"1280\" vsh=\"720\" fps=\"29.97\"/>"
        "<stream/>"
        "<notastream name=\"x\"/>"
        "</streams></deep></other><streams><stream name=\"second list\"/></streams></project>");
    ASSERT_EQ(back.size(), 5u);
    EXPECT_FALSE(back[0].active);
    EXPECT_EQ(back[0].serviceIndex, 4);
    EXPECT_FALSE(back[1].active);
    EXPECT_TRUE(back[2].active);
    EXPECT_TRUE(back[3].active);
    EXPECT_EQ(back[3].displayName, "");  // "Name" is not "name"
    EXPECT_EQ(back[4].serviceIndex, 0);
    EXPECT_TRUE(back[4].active);
    EXPECT_EQ(back[4].streamIndex, -1);
    for (const char* bad : {"vsw=\"wide\"", "vsh=\"\"", "fps=\"fast\"", "channel=\"x\"", "channel=\"4294967296\""}) {
        EXPECT_ANY_THROW(ReadChannels(std::string("<project><streams><stream ") + bad + "/></streams></project>"))
            << bad;
    }
}
