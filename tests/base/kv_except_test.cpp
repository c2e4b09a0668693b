#include "base/kv_except.h"

#include <gtest/gtest.h>

#include <string>

#include "base/text.h"

TEST(KVExcept, FormatsAndIsCaughtByReference) {
    try {
        throw CKVExcept("Tried to access non-existing scene index %d", 7);
    } catch (const CKVExcept& e) {
        EXPECT_STREQ(e.Message(), "Tried to access non-existing scene index 7");
    }
    EXPECT_STREQ(CKVExcept(nullptr).Message(), "");
}

TEST(KVExcept, LongMessagesAreCutAt1024Characters) {
    std::string longText;
    for (int i = 0; i < 1500; ++i) longText += "\xC3\xA9";
    CKVExcept wide("%s", longText.c_str());
    EXPECT_EQ(text::CountCodePoints(wide.Message()), 1024u);
    CKVExcept narrow = CKVExcept::CKVExceptA("%s: 0x%08X", longText.c_str(), 0x80070002u);
    EXPECT_EQ(std::string(narrow.Message()).size(), 1024u);  // bytes, and never half a character
    EXPECT_EQ(CKVExcept::CKVExceptA("%s: 0x%08X", "CXmlFile::Open", 0x80070002u).Message(),
              std::string("CXmlFile::Open: 0x80070002"));
}

TEST(KVExcept, AtAppendsFileAndLine) {
    CKVExcept e = CKVExcept::CKVExceptAt(12, "app.cpp", "Tried to access non-existing scene index %d", 3);
    EXPECT_STREQ(e.Message(), "Tried to access non-existing scene index 3\nFile: app.cpp\nLine: 12");
    EXPECT_STREQ(CKVExcept::CKVExceptAt(12, nullptr, "plain").Message(), "plain");
}
