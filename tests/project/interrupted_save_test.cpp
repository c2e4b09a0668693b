// A save killed at any moment leaves the previous or the new document, never a broken one.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "project/xml_file.h"
#include "project/xml_node.h"
#include "test_support.h"

using kestrava::CXmlFile;
using kestrava::CXmlNode;

namespace {

class InterruptedSaveTest : public kvtest::ScratchTest {};

// A document large enough that a kill usually lands while it is being written.
void WriteDocument(const std::filesystem::path& path, char fill) {
    CXmlFile file(CXmlFile::kWrite);
    file.Open(path);
    file.OpenTag("doc").WriteAttribute("fill", std::string(1, fill));
    const std::string chunk(4096, fill);
    for (int i = 0; i < 256; ++i) file.OpenTag("chunk").WriteString(chunk).CloseTag();
    file.CloseTag();
}

// The fill letter of a complete document, or 0 when the file is not one.
char CompleteDocumentFill(const std::filesystem::path& path) {
    CXmlNode root;
    CXmlFile file(CXmlFile::kRead);
    file.Open(path);
    CXmlNode::ReadTree(file, root);
    const CXmlNode* doc = root.FirstChild();
    const std::string* fill = doc ? doc->FindAttribute("fill") : nullptr;
    if (!fill || fill->size() != 1) return 0;
    int chunks = 0;
    for (const CXmlNode* c = doc->FirstChild(); c; c = c->NextSibling()) {
        if (c->Text() != std::string(4096, (*fill)[0])) return 0;
        ++chunks;
    }
    return chunks == 256 ? (*fill)[0] : 0;
}

}  // namespace

TEST_F(InterruptedSaveTest, KilledWriterLeavesOldOrNewFile) {
    const auto path = dir_ / "project.xml";
    WriteDocument(path, 'a');
    for (int round = 0; round < 8; ++round) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (char fill = 'b';; fill = fill == 'z' ? 'b' : fill + 1) WriteDocument(path, fill);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(3 + round * 7));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_NE(CompleteDocumentFill(path), 0) << "round " << round;
    }
}
