/*
 * Checks how the options file is loaded, saved and refused, using an options.xml in the test's
 * data folder. A CAppOptions loads that file when constructed and saves it when destroyed unless
 * saveAtExit is off, so tests write the file first and use inner scopes to force the save. The
 * default flags value 6 with no named values shows that nothing was taken from the file. Log lines
 * tell a failed load or save from a quiet one.
 */
#include "project/app_options.h"

#include <gtest/gtest.h>
#include <locale.h>
#include <stdlib.h>

#include <cstdio>
#include <string>

#include "project/number_text.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

class AppOptionsTest : public kvtest::ScratchTest {
protected:
    fs::path OptionsFile() const { return DataFolder() / "options.xml"; }
    void WriteOptions(const std::string& body) {
        // The data folder may not exist yet at this point.
        fs::create_directories(DataFolder());
        kvtest::WriteFile(OptionsFile(), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" + body);
    }
};

}  // namespace

TEST_F(AppOptionsTest, FreshDataFolderGivesDefaultsAndTheSavedFile) {
    {
        CAppOptions options;
        EXPECT_EQ(options.flags, 6u);
        EXPECT_TRUE(options.values.empty());
        // With no file to read, not even an attempt to load is logged.
        EXPECT_FALSE(Logged("Loading options from \"" + OptionsFile().string() + "\""));
        options.ValueRef("snap_path") = "/pics/Kestrava";
        options.ValueRef("rec_path") = "/videos/Kestrava";
        options.ValueRef("canvas_res") = "1280x720";
        options.ValueRef("unset");  // stays empty: not written
    }
    EXPECT_TRUE(Logged("Saving options to \"" + OptionsFile().string() + "\""));
    // The values were set in the order snap_path, rec_path, canvas_res but are written sorted by
    // name.
    EXPECT_EQ(kvtest::ReadFile(OptionsFile()),
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
              "<options ver=\"1.0\">\n"
              "  <flags val=\"6\"></flags>\n"
              "  <namedValues>\n"
              "    <canvas_res>1280x720</canvas_res>\n"
              "    <rec_path>/videos/Kestrava</rec_path>\n"
              "    <snap_path>/pics/Kestrava</snap_path>\n"
              "  </namedValues>\n"
              "</options>\n");
    CAppOptions again;
    EXPECT_TRUE(Logged("Loading options from \"" + OptionsFile().string() + "\""));
    std::string value = "junk";
    EXPECT_TRUE(again.GetValue("rec_path", value));
    EXPECT_EQ(value, "/videos/Kestrava");
    // A missing name doesn't just return false, it also empties the output, which still held the
    // rec_path text.
    EXPECT_FALSE(again.GetValue("unset", value));
    EXPECT_EQ(value, "");
    // The failed lookup of "unset" must not have added an entry, so the count stays at the three
    // saved values.
    EXPECT_EQ(again.values.size(), 3u);
}

TEST_F(AppOptionsTest, AnInstanceThatDoesNotOwnTheOptionsLeavesThemAlone) {
    WriteOptions("<options ver=\"1.0\"><flags val=\"1\"/></options>");
    const std::string before = kvtest::ReadFile(OptionsFile());
    {
        CAppOptions options;
        options.flags = 31;
        // Without this the destructor would write 31 over the 1 in the file.
        options.saveAtExit = false;
    }
    EXPECT_EQ(kvtest::ReadFile(OptionsFile()), before);
}

TEST_F(AppOptionsTest, ReaderRules) {
    struct Case {
        const char* name;
        const char* body;
        bool loaded;
        uint32_t flags;
        kestrava::NamedValueMap values;
    };
    // Elements are read in a fixed order. Values placed before the flags are taken, but the flags
    // after them are ignored and stay 6, and an unexpected element after the flags hides the
    // values. A wrong root or version makes the load fail with the defaults kept.
    const Case cases[] = {
        {"all bits", "<options ver=\"1.0\"><flags val=\"31\"></flags></options>", true, 31, {}},
        {"negative keeps its bits", "<options ver=\"1.0\"><flags val=\"-1\"></flags></options>", true, 0xFFFFFFFFu, {}},
        {"other version", "<options ver=\"1.1\"><flags val=\"31\"></flags></options>", false, 6, {}},
        {"no version", "<options><flags val=\"31\"></flags></options>", false, 6, {}},
        {"other root", "<project ver=\"1.0\"><flags val=\"31\"></flags></project>", false, 6, {}},
        {"values before flags", "<options ver=\"1.0\"><namedValues><a>1</a></namedValues><flags val=\"1\"/></options>",
         true, 6, {{"a", "1"}}},
        {"flags without val", "<options ver=\"1.0\"><flags/><namedValues><a>1</a></namedValues></options>", true, 6,
         {{"a", "1"}}},
        {"something between", "<options ver=\"1.0\"><flags val=\"0\"/><x/><namedValues><a>1</a></namedValues></options>",
         true, 0, {}},
        {"later value wins",
         "<options ver=\"1.0\"><flags val=\"7\"/><namedValues><k>1</k><k>2</k></namedValues></options>", true, 7,
         {{"k", "2"}}},
    };
    for (const Case& c : cases) {
        // Written anew for each row, because the options object of the row before saves over the
        // file when its scope ends.
        WriteOptions(c.body);
        CAppOptions options;
        EXPECT_EQ(options.flags, c.flags) << c.name;
        EXPECT_EQ(options.values, c.values) << c.name;
        // The two checks above see the constructor's load. This second load is there for its
        // return value, which the constructor can't give.
        EXPECT_EQ(options.Load(), c.loaded) << c.name;
    }
}

TEST_F(AppOptionsTest, GarbageFlagsLogAndKeepTheDefault) {
    WriteOptions("<options ver=\"1.0\"><flags val=\"abc\"></flags><namedValues><a>1</a></namedValues></options>");
    CAppOptions options;
    EXPECT_EQ(options.flags, 6u);
    // The bad number ends the load before the named values are reached, so the well-formed "a" is
    // not taken either.
    EXPECT_TRUE(options.values.empty());
    EXPECT_TRUE(Logged("Failed to load options: [Unknown error]"));
}

TEST_F(AppOptionsTest, BrokenXmlLogsTheLayerMessage) {
    WriteOptions("<options ver=\"1.0\"><flags val=\"3\">");
    CAppOptions options;
    // The flags element with 3 is never closed, and its value must not be kept.
    EXPECT_EQ(options.flags, 6u);
    EXPECT_TRUE(Logged("Failed to load options: kestrava::CXmlFile::Read: 0xC00CEE01."));
}

TEST_F(AppOptionsTest, FailedSaveLeavesThePreviousFile) {
    WriteOptions("<options ver=\"1.0\"><flags val=\"1\"></flags></options>");
    const std::string before = kvtest::ReadFile(OptionsFile());
    {
        CAppOptions options;
        options.ValueRef("not a name") = "x";  // cannot be an element name
        EXPECT_FALSE(options.Save());
        EXPECT_TRUE(Logged("Failed to save options: kestrava::CXmlFile::OpenTag: 0xC00CEE2C."));
        // The save fails halfway through the document, at the bad element name, yet the old file
        // must still be complete.
        EXPECT_EQ(kvtest::ReadFile(OptionsFile()), before);
        // The destructor saves once more. Without the bad name that save can succeed, and it comes
        // after the comparison with the old file.
        options.values.clear();
    }
}

// The UI toolkit sets the process locale; a German one uses decimal commas.
TEST_F(AppOptionsTest, NumbersStayLocaleIndependentUnderADecimalCommaLocale) {
    kvtest::DecimalCommaLocale german(dir_);
    if (!german.Active()) GTEST_SKIP() << "no de_DE locale and localedef failed";
    EXPECT_EQ(kestrava::FormatFloat(29.97), "29.970000");
    EXPECT_FLOAT_EQ(kestrava::ParseFloat("29.97"), 29.97f);
    // Parsing stops at the point and gives 1. Read by German rules the point would group thousands
    // and give 1280.
    EXPECT_EQ(kestrava::ParseInt32("1.280"), 1);
    {
        CAppOptions options;
        options.flags = 31;
        options.ValueRef("canvas_fps") = kestrava::FormatFloat(29.97);
    }
    const std::string text = kvtest::ReadFile(OptionsFile());
    EXPECT_NE(text.find("<flags val=\"31\"></flags>"), std::string::npos);
    EXPECT_NE(text.find("<canvas_fps>29.970000</canvas_fps>"), std::string::npos);
    // Loads under the same locale, so reading is covered as well as writing.
    CAppOptions again;
    EXPECT_EQ(again.flags, 31u);
}
