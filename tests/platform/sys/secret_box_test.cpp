/*
 * Checks text sealing with a key file kept under XDG_DATA_HOME. Each test works in a temporary
 * folder, and UseDataHome switches between subfolders that stand for different users, each with
 * its own key. Sealed text is printable, differs on each call and opens only under the key that
 * made it.
 */
#include "platform/sys/secret_box.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;
using namespace platform::sys;

namespace {

class SecretBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so the string holds the real folder name
        // afterwards.
        std::string pattern = (fs::temp_directory_path() / "kv-secret-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        UseDataHome("a");
    }
    void TearDown() override { fs::remove_all(dir_); }
    void UseDataHome(const char* name) {
        fs::create_directories(dir_ / name);
        setenv("XDG_DATA_HOME", (dir_ / name).c_str(), 1);
    }
    fs::path dir_;
};

}  // namespace

TEST_F(SecretBoxTest, SealedTextsOpenExactlyAndHideThePlainText) {
    for (const std::string& plain : {std::string("live_123456_abcdefghijklmnop"), std::string(), std::string("ü \"<&>\"\n")}) {
        const auto sealed = SealText(plain);
        ASSERT_TRUE(sealed.has_value());
        EXPECT_EQ(sealed->find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
                  std::string::npos);
        if (!plain.empty()) {
            EXPECT_EQ(sealed->find(plain), std::string::npos);
        }
        EXPECT_EQ(OpenSealedText(*sealed), plain);
        EXPECT_NE(*SealText(plain), *sealed);  // a fresh nonce every time
    }
    struct stat st;
    ASSERT_EQ(stat(SecretKeyPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 32);
}

TEST_F(SecretBoxTest, TamperedForeignOrGarbageTextsDoNotOpen) {
    const std::string sealed = *SealText("stream key");
    std::string tampered = sealed;
    // Swaps one character for another valid one, so the text still decodes and the refusal has to
    // come from its contents.
    tampered[20] = tampered[20] == 'A' ? 'B' : 'A';
    EXPECT_FALSE(OpenSealedText(tampered).has_value());
    // Four characters are one whole base64 group, so the shorter text is still well-formed base64.
    EXPECT_FALSE(OpenSealedText(sealed.substr(0, sealed.size() - 4)).has_value());
    for (const char* garbage : {"", "stream key", "!!!!", "AAAA", "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"})
        EXPECT_FALSE(OpenSealedText(garbage).has_value()) << garbage;
    // Another user's (another data folder's) key does not open it.
    UseDataHome("b");
    EXPECT_FALSE(OpenSealedText(sealed).has_value());
    EXPECT_NE(SecretKeyPath(), fs::path());
    UseDataHome("a");
    EXPECT_EQ(OpenSealedText(sealed), "stream key");
}

TEST_F(SecretBoxTest, KeyFileIsTightenedAndAWrongOneIsNeverReplaced) {
    fs::create_directories(SecretKeyPath().parent_path());
    {
        std::FILE* f = std::fopen(SecretKeyPath().c_str(), "wb");
        std::fputs("short", f);
        std::fclose(f);
    }
    // A key file of the wrong length makes sealing fail and stays as it is; a new key would make
    // texts sealed under the old one unreadable.
    EXPECT_FALSE(SealText("x").has_value());
    EXPECT_EQ(fs::file_size(SecretKeyPath()), 5u);
    UseDataHome("c");
    ASSERT_TRUE(SealText("x").has_value());
    chmod(SecretKeyPath().c_str(), 0644);
    // Sealing under another folder in between makes the next seal under c load its key file anew.
    UseDataHome("d");
    ASSERT_TRUE(SealText("x").has_value());
    UseDataHome("c");  // read again from the file: its permissions are tightened on reading
    const auto sealed = SealText("y");
    ASSERT_TRUE(sealed.has_value());
    struct stat st;
    ASSERT_EQ(stat(SecretKeyPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}
