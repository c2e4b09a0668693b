// A save killed at any moment leaves the previous or the new document, never a broken one, and
// the next load takes the newer of the two.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "project/project.h"
#include "project/xml_file.h"
#include "project/xml_node.h"
#include "scene_fakes.h"
#include "test_support.h"

namespace {

// A save puts each finished file in place with rename(): this program's own rename() stands in
// for the C library's and, once armed in a child, kills that child just before or just after the
// chosen one, so the kill lands between two steps of a real save.
int g_killAtRename = 0;
bool g_killBeforeRename = false;
int g_renames = 0;

}  // namespace

extern "C" int rename(const char* from, const char* to) noexcept {
    const bool kill = g_killAtRename != 0 && ++g_renames == g_killAtRename;
    if (kill && g_killBeforeRename) raise(SIGKILL);
    const int result = renameat(AT_FDCWD, from, AT_FDCWD, to);
    if (kill) raise(SIGKILL);
    return result;
}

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

namespace {

class InterruptedProjectSaveTest : public kvtest::ScratchTest {
protected:
    std::vector<std::string> FolderEntries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir_))
            if (entry.path().filename() != "Kestrava") names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    kvtest::SceneFakes fakes_;
};

}  // namespace

// A save to the project's own file copies the file to "~.backup" (rename 1), puts the new file in
// place (rename 2) and removes the backup. Killed at each step, the next load takes the file when
// it is a project (a kill after rename 2 once brought the older backup back over the completed
// save), and the next save leaves nothing of the killed one behind.
TEST_F(InterruptedProjectSaveTest, KilledAtEachStepTheNextLoadTakesTheNewestCompleteProject) {
    struct Point {
        const char* what;
        int rename;
        bool before;
        const char* loaded;
    } points[] = {
        {"while the backup is written", 1, true, "Old"},
        {"once the backup is in place", 1, false, "Old"},
        {"while the new file is written", 2, true, "Old"},
        {"once the new file is in place, before the backup is removed", 2, false, "New"},
    };
    const std::string file = (dir_ / "show.xml").string();
    for (const Point& point : points) {
        SCOPED_TRACE(point.what);
        std::filesystem::remove(file);
        {
            CProject project;
            project.name = "Old";
            ASSERT_TRUE(project.SaveAs(file));
        }
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            CProject project;
            if (!project.Load(file)) _exit(2);
            project.name = "New";
            g_killAtRename = point.rename;
            g_killBeforeRename = point.before;
            project.Save(false, std::nullopt);
            _exit(3);
        }
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child status " << status;

        CProject loaded;
        ASSERT_TRUE(loaded.Load(file));
        EXPECT_EQ(loaded.name, point.loaded);
        EXPECT_FALSE(std::filesystem::exists(file + "~.backup"));
        if (std::string(point.loaded) == "New") {
            EXPECT_TRUE(Logged("Removing stale project backup \"" + file + "~.backup\""));
        }
        ASSERT_TRUE(loaded.Save(false, std::nullopt));
        EXPECT_EQ(FolderEntries(), std::vector<std::string>{"show.xml"});
    }
}

// The backup still stands in for a file that is missing or no project.
TEST_F(InterruptedProjectSaveTest, TheBackupReplacesAFileThatIsNoProject) {
    const std::string file = (dir_ / "show.xml").string();
    for (const char* broken : {"", "<?xml version=\"1.0\"?>\n<proj", "<options></options>\n", "\x01\x02"}) {
        SCOPED_TRACE(broken);
        kvtest::WriteFile(file, broken);
        kvtest::WriteFile(file + "~.backup", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                             "<project name=\"Backed up\" ver=\"1.4\"></project>\n");
        CProject project;
        ASSERT_TRUE(project.Load(file));
        EXPECT_EQ(project.name, "Backed up");
        EXPECT_FALSE(std::filesystem::exists(file + "~.backup"));
    }
}
