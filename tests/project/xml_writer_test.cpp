/*
 * Writes documents through a CXmlFile opened for writing and checks the bytes on disk, the way
 * back through the reader, and what becomes of the target when writing fails. A failing step
 * throws a CKVExcept that names the method and a code, and Close then returns false. New content
 * takes the target's place only once the document is completed, so the old file has to survive a
 * failure. Several tests never call Close and leave that to the destructor, which is why their
 * CXmlFile lives in an inner scope.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/kv_except.h"
#include "project/xml_elements.h"
#include "project/xml_file.h"
#include "test_support.h"

namespace fs = std::filesystem;
using kestrava::CXmlFile;
using kestrava::CXmlNode;

namespace {

class XmlWriterTest : public kvtest::ScratchTest {
protected:
    // ASSERT_TRUE needs a function that returns void, and on failure it leaves this helper alone:
    // the calling test still runs its own checks.
    void WriteGoldenDocument(const fs::path& path) {
        CXmlFile file(CXmlFile::kWrite);
        ASSERT_TRUE(file.Open(path));
        file.OpenTag("project").WriteAttribute("name", "A & \"B\" <c>").WriteAttribute("ver", "1.4");
        file.OpenTag("scenes").OpenTag("scene").WriteAttribute("name", "Scene 1");
        file.WriteSize(1280, -720).WritePosition(-5, 7);
        // The first CloseTag ends scene, the second scenes; the size and position elements have
        // closed themselves.
        file.CloseTag().CloseTag();
        file.OpenTag("presets").CloseTag();
        file.OpenTag("prop").WriteAttribute("name", "p").WriteAttribute("val", "tab\tnl\ncr\r").CloseTag();
        file.OpenTag("text").WriteString("a < b && c > d \"q\" 'a'\r\nline2 Grüße 🎥").CloseTag();
        // The empty and the blank item, the empty list and the empty values below are there for
        // the edge cases of the list writers.
        file.WriteStrings({"one", "", "  "});
        file.WriteStrings({});
        file.WriteNamedValues({{"snap_path", "/home/u/Pictures/Kestrava"}, {"canvas_res", "1280x720"}, {"empty", ""}});
        file.WriteNamedValues({{"only_empty", ""}});
        file.CloseTag();
        EXPECT_TRUE(file.Close());
    }

    // Throws the exception of the step, keeping its message.
    static std::string MessageOf(const std::function<void()>& step) {
        try {
            step();
        } catch (const CKVExcept& e) {
            return e.Message();
        }
        return "(no exception)";
    }

    // Lists the whole folder, so a temporary file left beside the target shows up. The iteration
    // order is unspecified, so comparing with a fixed list works for a single expected entry.
    std::vector<fs::path> FolderEntries() const {
        std::vector<fs::path> names;
        for (const auto& entry : fs::directory_iterator(dir_)) names.push_back(entry.path().filename());
        return names;
    }
};

}  // namespace

TEST_F(XmlWriterTest, WritesTheGoldenDocumentByteForByte) {
    const fs::path path = dir_ / "golden.xml";
    WriteGoldenDocument(path);
    // Indentation, escaping and line ends all count here, so a deliberate change of the format
    // needs a new fixture.
    EXPECT_EQ(kvtest::ReadFile(path), kvtest::ReadFile(kvtest::SourceDir() / "tests/fixtures/project/writer_golden.xml"));
}

TEST_F(XmlWriterTest, GoldenDocumentReadsBackAsWritten) {
    const fs::path path = dir_ / "golden.xml";
    WriteGoldenDocument(path);
    CXmlNode root;
    {
        CXmlFile file(CXmlFile::kRead);
        ASSERT_TRUE(file.Open(path));
        CXmlNode::ReadTree(file, root);
    }
    const CXmlNode* project = root.FirstChild();
    ASSERT_NE(project, nullptr);
    EXPECT_EQ(project->Name(), "project");
    EXPECT_EQ(*project->FindAttribute("name"), "A & \"B\" <c>");
    const CXmlNode* scene = project->FindFirst("scene");
    ASSERT_NE(scene, nullptr);
    int32_t w = 0, h = 0, x = 0, y = 0;
    // Size and position are read in the order they were written; the null after the position shows
    // that scene has no further child.
    const CXmlNode* next = kestrava::ReadSizeElement(scene->FirstChild(), w, h);
    EXPECT_EQ(kestrava::ReadPositionElement(next, x, y), nullptr);
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, -720);
    EXPECT_EQ(x, -5);
    EXPECT_EQ(y, 7);
    // An element without content is a childless node in its place.
    const CXmlNode* presets = project->FirstChild()->NextSibling();
    ASSERT_NE(presets, nullptr);
    EXPECT_EQ(presets->Name(), "presets");
    EXPECT_EQ(presets->FirstChild(), nullptr);
    const CXmlNode* prop = presets->NextSibling();
    // By the XML rules a raw tab or line break in an attribute value is read as a space, so these
    // come back unchanged only if they are written as character references.
    EXPECT_EQ(*prop->FindAttribute("val"), "tab\tnl\ncr\r");
    EXPECT_EQ(prop->NextSibling()->Text(), "a < b && c > d \"q\" 'a'\r\nline2 Grüße 🎥");
    std::vector<std::string> strings;
    const CXmlNode* values = kestrava::ReadStringsElement(project->FindFirst("strings"), strings);
    // The third item was written as two blanks and comes back empty, since text of white space
    // alone is read as none.
    EXPECT_EQ(strings, (std::vector<std::string>{"one", "", ""}));
    kestrava::NamedValueMap map;
    // Null here also shows that the empty list and the list with just an empty value wrote no
    // element: either would be one more sibling to return.
    EXPECT_EQ(kestrava::ReadNamedValuesElement(values, map), nullptr);
    EXPECT_EQ(map, (kestrava::NamedValueMap{{"canvas_res", "1280x720"}, {"snap_path", "/home/u/Pictures/Kestrava"}}));
}

TEST_F(XmlWriterTest, FailuresThrowTheLayerMessage) {
    const fs::path path = dir_ / "bad.xml";
    struct Case {
        const char* expected;
        std::function<void(CXmlFile&)> step;
    };
    // Each step starts with <root> open and nothing in it. So the first of two CloseTag calls
    // succeeds and the second has nothing left to close, and OpenTag after CloseTag would make a
    // second top element.
    const Case cases[] = {
        {"kestrava::CXmlFile::WriteString: 0xC00CEE2B", [](CXmlFile& f) { f.WriteString("bell\x07"); }},
        {"kestrava::CXmlFile::WriteString: 0xC00CEE2B", [](CXmlFile& f) { f.WriteString("bad \xC3 utf-8"); }},
        {"kestrava::CXmlFile::WriteAttribute: 0xC00CEE2B", [](CXmlFile& f) { f.WriteAttribute("a", "nul\x01"); }},
        {"kestrava::CXmlFile::OpenTag: 0xC00CEE2C", [](CXmlFile& f) { f.OpenTag("1abc"); }},
        {"kestrava::CXmlFile::OpenTag: 0xC00CEE2C", [](CXmlFile& f) { f.OpenTag("with space"); }},
        {"kestrava::CXmlFile::WriteAttribute: 0xC00CEF0B", [](CXmlFile& f) { f.WriteString("x").WriteAttribute("a", "1"); }},
        {"kestrava::CXmlFile::WriteAttribute: 0xC00CEF04", [](CXmlFile& f) { f.WriteAttribute("a", "1").WriteAttribute("a", "2"); }},
        {"kestrava::CXmlFile::CloseTag: 0xC00CEF0B", [](CXmlFile& f) { f.CloseTag().CloseTag(); }},
        {"kestrava::CXmlFile::OpenTag: 0xC00CEF0B", [](CXmlFile& f) { f.CloseTag().OpenTag("second"); }},
    };
    kvtest::WriteFile(path, "old content");
    for (const Case& c : cases) {
        // A new writer for each case, since a failed step spoils the whole document and not just
        // the call.
        CXmlFile file(CXmlFile::kWrite);
        ASSERT_TRUE(file.Open(path));
        file.OpenTag("root");
        EXPECT_EQ(MessageOf([&] { c.step(file); }), c.expected);
        // A failed document never replaces the file and leaves no temporary file behind.
        EXPECT_FALSE(file.Close());
        EXPECT_EQ(kvtest::ReadFile(path), "old content");
        EXPECT_EQ(FolderEntries(), std::vector<fs::path>{"bad.xml"});
    }
}

TEST_F(XmlWriterTest, ExceptionDuringWritingKeepsTheOldFile) {
    const fs::path path = dir_ / "doc.xml";
    kvtest::WriteFile(path, "previous");
    try {
        CXmlFile file(CXmlFile::kWrite);
        file.Open(path);
        // Leaving the scope normally would complete the open elements and save the file. Here the
        // destructor runs while the exception unwinds and must drop the half-written document
        // instead.
        file.OpenTag("root").OpenTag("a").WriteString("half");
        throw std::runtime_error("writer gave up");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(kvtest::ReadFile(path), "previous");
    EXPECT_EQ(FolderEntries(), std::vector<fs::path>{"doc.xml"});
}

TEST_F(XmlWriterTest, OpeningReportsTheSystemError) {
    // Opening for writing doesn't create missing folders. The code is the same as for a missing
    // file to read, so the method name tells the two apart.
    EXPECT_EQ(MessageOf([&] { CXmlFile(CXmlFile::kWrite).Open(dir_ / "missing/doc.xml"); }),
              "kestrava::CXmlFile::OpenForWriting: 0x80070002");
    EXPECT_EQ(MessageOf([&] { CXmlFile(CXmlFile::kRead).Open(dir_ / "none.xml"); }),
              "kestrava::CXmlFile::OpenForReading: 0x80070002");
}

// The documents hold sealed keys and addresses: a save leaves them readable by their owner only,
// a new file and one an older version left open to others alike.
TEST_F(XmlWriterTest, CloseCompletesOpenElementsAndLeavesTheFileToItsOwner) {
    const fs::path path = dir_ / "doc.xml";
    const fs::path fresh = dir_ / "new.xml";
    kvtest::WriteFile(path, "x");
    // Starts the old file readable by group and others, so permissions carried over from it would
    // be noticed below.
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::others_read);
    for (const fs::path& target : {path, fresh}) {
        CXmlFile file(CXmlFile::kWrite);
        file.Open(target);
        // Both elements are still open when the file goes out of scope at the end of each pass;
        // the destructor closes b, then a, and saves.
        file.OpenTag("a").OpenTag("b").WriteString("t");
    }
    EXPECT_EQ(kvtest::ReadFile(path), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<a>\n  <b>t</b>\n</a>\n");
    for (const fs::path& target : {path, fresh})
        EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write)
            << target;
}

TEST_F(XmlWriterTest, ALinkedFileIsReplacedBehindItsLink) {
    const fs::path real = dir_ / "real.xml";
    const fs::path link = dir_ / "link.xml";
    kvtest::WriteFile(real, "old");
    fs::create_symlink(real, link);
    {
        CXmlFile file(CXmlFile::kWrite);
        file.Open(link);
        file.OpenTag("a");
    }
    // Putting the new file in place of the link's own path would leave a plain file here and "old"
    // in real.xml, so the writer has to follow the link first.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(kvtest::ReadFile(real), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<a></a>\n");
}
