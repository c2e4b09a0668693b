/*
 * Feeds small XML documents through a CXmlFile opened for reading and CXmlNode::ReadTree, then
 * checks the node tree and the element readers that walk it. Parse writes the text to a file in
 * the scratch folder, reads it into the shared tree root_ and hands out a pointer into that tree.
 * The element readers take a node and return the one to go on with, so that they can be chained
 * along a row of siblings. Broken documents are checked by the message of the exception that Parse
 * lets through.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "base/kv_except.h"
#include "project/xml_elements.h"
#include "project/xml_file.h"
#include "test_support.h"

using kestrava::CXmlFile;
using kestrava::CXmlNode;

namespace {

class XmlReaderTest : public kvtest::ScratchTest {
protected:
    // Reads the document into root_ and returns its top element.
    const CXmlNode* Parse(const std::string& document) {
        const auto path = dir_ / "in.xml";
        kvtest::WriteFile(path, document);
        // root_ outlives a single Parse, so the previous document's nodes go before the next one
        // is read. A test that parses twice must fetch its node pointers again.
        CXmlNode::DestroyTree(root_);
        CXmlFile file(CXmlFile::kRead);
        file.Open(path);
        CXmlNode::ReadTree(file, root_);
        file.Close();
        return root_.FirstChild();
    }
    // A document that reads without error gives a text that equals no expected message. Exceptions
    // other than CKVExcept pass through and fail the test.
    std::string ParseError(const std::string& document) {
        try {
            Parse(document);
        } catch (const CKVExcept& e) {
            return e.Message();
        }
        return "(no exception)";
    }
    static std::vector<std::string> ChildNames(const CXmlNode* node) {
        std::vector<std::string> names;
        for (const CXmlNode* c = node->FirstChild(); c; c = c->NextSibling()) names.push_back(c->Name());
        return names;
    }

    // Stands above the document: the top element is its first child, so a FindFirst on root_
    // searches the top element too.
    CXmlNode root_;
};

constexpr const char* kDecl = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";

}  // namespace

TEST_F(XmlReaderTest, SizeAndPositionNeedTheirChildrenInOrder) {
    struct Case {
        const char* body;
        int32_t width, height;
    };
    // In the second row the leading blank and the trailing "px" are ignored, so " 12px" gives 12,
    // and the surplus third child does no harm.
    const Case cases[] = {
        {"<size><width>640</width><height>480</height></size>", 640, 480},
        {"<size>\n <width> 12px</width>\n <height>-3</height>\n <extra>1</extra></size>", 12, -3},
        {"<size><height>480</height><width>640</width></size>", -1, -1},  // order matters
        {"<size><width>640</width></size>", -1, -1},                     // one child only
        {"<size></size>", -1, -1},
        {"<dimensions><width>640</width><height>480</height></dimensions>", -1, -1},
    };
    for (const Case& c : cases) {
        // <after/> gives the reader a sibling to return, so a null result can't be mistaken for a
        // normal end of the list.
        const CXmlNode* top = Parse(std::string(kDecl) + "<r>" + c.body + "<after/></r>");
        // Starting at -1 shows whether the outputs were touched: the rows that expect -1, -1
        // demand that a rejected element leaves both alone, even where one child was usable.
        int32_t w = -1, h = -1;
        const CXmlNode* next = kestrava::ReadSizeElement(top->FirstChild(), w, h);
        EXPECT_EQ(w, c.width) << c.body;
        EXPECT_EQ(h, c.height) << c.body;
        // Whatever the element was, the reader goes on with its next sibling.
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(next->Name(), "after");
    }
    int32_t w = 0, h = 0;
    EXPECT_EQ(kestrava::ReadSizeElement(nullptr, w, h), nullptr);
    // The position element is the last child here, so a successful read returns null; the outputs,
    // not the result, tell whether it was read.
    const CXmlNode* top = Parse("<r><position><x>-4</x><y>9</y></position></r>");
    EXPECT_EQ(kestrava::ReadPositionElement(top->FirstChild(), w, h), nullptr);
    EXPECT_EQ(w, -4);
    EXPECT_EQ(h, 9);
}

TEST_F(XmlReaderTest, BadNumbersAbortTheRead) {
    // "wide" has no digits to convert, while 99999999999 below is a number but exceeds the int32_t
    // maximum of 2147483647, hence the two exception types.
    const CXmlNode* top = Parse("<r><size><width>wide</width><height>1</height></size></r>");
    int32_t w = 0, h = 0;
    EXPECT_THROW(kestrava::ReadSizeElement(top->FirstChild(), w, h), std::invalid_argument);
    top = Parse("<r><size><width>1</width><height>99999999999</height></size></r>");
    EXPECT_THROW(kestrava::ReadSizeElement(top->FirstChild(), w, h), std::out_of_range);
    // The width 1 was a valid number, yet w keeps its 0: a failed read must not hand out half a
    // size.
    EXPECT_EQ(w, 0);
}

TEST_F(XmlReaderTest, ChainedReadersTolerateMissingAndForeignElements) {
    const CXmlNode* top = Parse(std::string(kDecl) +
                                "<r>\n  <namedValues>\n    <a>1</a>\n    <b>2</b>\n    <a>3</a>\n  </namedValues>\n"
                                "  <strings><string>x</string><other>y</other><string>z</string></strings>\n</r>");
    // Both containers start filled, to show that the readers drop old entries even when they find
    // nothing to read.
    std::vector<std::string> list{"stale"};
    kestrava::NamedValueMap values{{"stale", "1"}};
    // The strings reader passes a foreign node on untouched, but empties its list.
    const CXmlNode* node = kestrava::ReadStringsElement(top->FirstChild(), list);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(node, top->FirstChild());
    node = kestrava::ReadNamedValuesElement(node, values);
    EXPECT_EQ(values, (kestrava::NamedValueMap{{"a", "3"}, {"b", "2"}}));  // the later "a" wins
    // The node returned by the named values reader is the strings element. Its <other> child is
    // skipped without ending the list.
    node = kestrava::ReadStringsElement(node, list);
    EXPECT_EQ(list, (std::vector<std::string>{"x", "z"}));
    EXPECT_EQ(node, nullptr);
    EXPECT_EQ(kestrava::ReadNamedValuesElement(nullptr, values), nullptr);
    EXPECT_TRUE(values.empty());
}

TEST_F(XmlReaderTest, TextIsWhatDirectlyFollowsTheStartTag) {
    const CXmlNode* top = Parse(std::string("\xEF\xBB\xBF") + kDecl +
                                "<r>"
                                "<a>  padded text  </a>"
                                "<b>   </b>"
                                "<c><!-- note --><?pi x?>after comment</c>"
                                "<d><![CDATA[hidden]]></d>"
                                "<e>first<!-- c -->second</e>"
                                "<f>&lt;&amp;&#x41;&#233;</f>"
                                "<g>\r\n</g>"
                                "</r>");
    // White space alone counts as no text (b, g), but blanks around text stay (a). Comments and
    // processing instructions before the text are passed over (c), one after it ends it (e), and
    // CDATA is not taken as text (d). In f, &#233; becomes the two UTF-8 bytes C3 A9.
    const std::vector<std::string> expected{"  padded text  ", "", "after comment", "", "first", "<&A\xC3\xA9", ""};
    std::vector<std::string> texts;
    for (const CXmlNode* c = top->FirstChild(); c; c = c->NextSibling()) texts.push_back(c->Text());
    EXPECT_EQ(texts, expected);
}

TEST_F(XmlReaderTest, AttributesComeSortedAndMissingOnesAreNull) {
    // The last two names tell UTF-16 order from byte order: U+1F3A5 begins with the surrogate
    // D83C, below E000, although its first UTF-8 byte F0 is above EE.
    const CXmlNode* top = Parse("<r zeta=\"1\" Alpha=\"2\" beta=\"\" \xF0\x9F\x8E\xA5=\"5\" \xEE\x80\x80=\"6\"/>");
    std::vector<std::string> names;
    for (const auto& [name, value] : top->Attributes()) names.push_back(name);
    // UTF-16 order: upper case before lower case, a supplementary character before U+E000.
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "beta", "zeta", "\xF0\x9F\x8E\xA5", "\xEE\x80\x80"}));
    // An empty value is still a present attribute, so the result is a pointer to "" and not null.
    ASSERT_NE(top->FindAttribute("beta"), nullptr);
    EXPECT_EQ(*top->FindAttribute("beta"), "");
    EXPECT_EQ(top->FindAttribute("alpha"), nullptr);  // names are compared exactly
    EXPECT_EQ(top->FindAttribute("missing"), nullptr);
}

TEST_F(XmlReaderTest, SelfClosedElementsAreEmptyElementsAndReadingGoesOn) {
    const CXmlNode* top = Parse("<r><presets/><streams><stream channel=\"1\"/><stream/></streams><tail>t</tail></r>");
    // Were <presets/> taken as still open, streams and tail would end up as its children and be
    // missing from this list.
    EXPECT_EQ(ChildNames(top), (std::vector<std::string>{"presets", "streams", "tail"}));
    EXPECT_EQ(ChildNames(top->FindFirst("streams")), (std::vector<std::string>{"stream", "stream"}));
    EXPECT_EQ(top->FindFirst("tail")->Text(), "t");
    // A child right after the start tag is an ordinary child.
    top = Parse("<r a=\"1\"><c b=\"2\">x</c></r>");
    EXPECT_EQ(top->Attributes().size(), 1u);
    EXPECT_EQ(ChildNames(top), std::vector<std::string>{"c"});
    EXPECT_EQ(top->FirstChild()->Parent(), top);
    EXPECT_EQ(top->FirstChild()->PreviousSibling(), nullptr);
}

TEST_F(XmlReaderTest, FindFirstVisitsChildrenBeforeLaterSiblings) {
    const CXmlNode* top = Parse("<r><a><deep><streams n=\"1\"/></deep></a><streams n=\"2\"/></r>");
    // The search goes depth first: n="1" lies deeper than n="2" but starts earlier in the
    // document, so it is the one found.
    EXPECT_EQ(*root_.FindFirst("streams")->FindAttribute("n"), "1");
    EXPECT_EQ(top->FindFirst("nothing"), nullptr);
}

TEST_F(XmlReaderTest, BrokenFilesThrowTheReadError) {
    EXPECT_EQ(ParseError("<r><a></r>"), "kestrava::CXmlFile::Read: 0xC00CEE20");
    EXPECT_EQ(ParseError("<r><a>"), "kestrava::CXmlFile::Read: 0xC00CEE01");
    EXPECT_EQ(ParseError(""), "kestrava::CXmlFile::Read: 0xC00CEE01");
    EXPECT_EQ(ParseError("<r>\xFF\xFE</r>"), "kestrava::CXmlFile::Read: 0xC00CEE02");
    // All 300 elements are properly closed, so it is the nesting depth alone that makes the reader
    // refuse this document.
    std::string deep;
    for (int i = 0; i < 300; ++i) deep += "<n>";
    for (int i = 0; i < 300; ++i) deep += "</n>";
    EXPECT_EQ(ParseError(deep), "kestrava::CXmlFile::Read: 0xC00CEE80");
    EXPECT_EQ(root_.FirstChild(), nullptr);
}

TEST_F(XmlReaderTest, DeclaredEncodingIsIgnored) {
    // The bytes are UTF-8 in spite of the declaration; read as iso-8859-1, C3 BC would become two
    // characters instead of one. The literal is split before "e" because e is a hex digit and
    // would be drawn into the \x9F escape.
    const CXmlNode* top = Parse("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><r>Gr\xC3\xBC\xC3\x9F" "e</r>");
    EXPECT_EQ(top->Text(), "Grüße");
}
