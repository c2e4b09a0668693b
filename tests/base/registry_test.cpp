#include "base/registry.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <regex>
#include <string>

#include "tests/fixtures/scratch_config_home.h"

namespace fs = std::filesystem;

namespace {

// Every test gets its own store under a fresh XDG_CONFIG_HOME.
using RegistryTest = kvtest::ScratchConfigHomeTest;

}  // namespace

TEST_F(RegistryTest, FirstReadCreatesTheStore) {
    EXPECT_EQ(ReadRegistryString(kRegLastProject), "");
    EXPECT_TRUE(fs::exists(root_ / "Kestrava" / "registry"));
}

TEST_F(RegistryTest, StringsAndWords) {
    EXPECT_TRUE(WriteRegistryString(kRegLastProject, "/home/u/show.kvp"));
    EXPECT_EQ(ReadRegistryString(kRegLastProject), "/home/u/show.kvp");
    EXPECT_TRUE(WriteRegistryDword(kRegProcessId, 4321));
    EXPECT_EQ(ReadRegistryDword(kRegProcessId), 4321u);
    EXPECT_EQ(ReadRegistryString(kRegProcessId), "");  // not a string
    ClearStaleProcessId();
    EXPECT_FALSE(ReadRegistryDword(kRegProcessId));
    DeleteRegistryValue(kRegLastProject);
    EXPECT_EQ(ReadRegistryString(kRegLastProject), "");
}

TEST_F(RegistryTest, ReadLimitCountsTheTerminatingZero) {
    std::string fits(kRegistryReadLimit - 1, 'p');
    WriteRegistryString(kRegLastProject, fits);
    EXPECT_EQ(ReadRegistryString(kRegLastProject), fits);
    WriteRegistryString(kRegLastProject, fits + "p");
    EXPECT_EQ(ReadRegistryString(kRegLastProject), "");  // too long counts as unreadable
    WriteRegistryString(kRegAppVersion, std::string("1.0.0\0junk", 10));
    EXPECT_EQ(ReadRegistryString(kRegAppVersion), "1.0.0");
}

TEST_F(RegistryTest, ClientIdIsMadeOnceAndRemadeWhenDeleted) {
    std::string id = GetClientId();
    EXPECT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}"))) << id;
    EXPECT_EQ(ReadRegistryString(kRegClientId), id);
    EXPECT_EQ(GetClientId(), id);  // reused
    DeleteRegistryValue(kRegClientId);
    std::string next = GetClientId();
    EXPECT_FALSE(next.empty());
    EXPECT_NE(next, id);
    // a stored id too long for its reader, or empty, is replaced
    WriteRegistryString(kRegClientId, std::string(kClientIdReadLimit, 'x'));
    EXPECT_NE(GetClientId(), std::string(kClientIdReadLimit, 'x'));
    WriteRegistryString(kRegClientId, "");
    EXPECT_FALSE(GetClientId().empty());
}

TEST_F(RegistryTest, ClientIdIsEmptyWhenItCannotBeStored) {
    // the store's place is taken by a folder: nothing can be read or written
    fs::create_directories(root_ / "Kestrava" / "registry");
    EXPECT_EQ(GetClientId(), "");
}
