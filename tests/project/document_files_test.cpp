// The program's documents are plain files: a save never replaces a FIFO, device or directory that
// "options.xml" is (or links to), and a load never blocks on one.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "project/app_options.h"
#include "test_support.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Each test works on one path, "options.xml" in the data folder, and puts something different
// there before a CAppOptions saves or loads.
class DocumentFilesTest : public kvtest::ScratchTest {
protected:
    fs::path OptionsFile() const { return DataFolder() / "options.xml"; }
};

fs::path MakeFifo(const fs::path& path) {
    EXPECT_EQ(mkfifo(path.c_str(), 0600), 0);
    return path;
}

fs::path MakeFolder(const fs::path& path) {
    fs::create_directories(path);
    return path;
}

// Links `options` to `target`; returns the target.
fs::path Link(const fs::path& options, const fs::path& target) {
    // create_symlink takes the target first and the link second, the reverse of this helper's
    // parameters.
    fs::create_symlink(target, options);
    return target;
}

struct Case {
    const char* name;
    // Builds it in the scratch folder for the options file; returns what must stay as it is.
    std::function<fs::path(const fs::path& scratch, const fs::path& options)> make;
    // The type of the returned path itself, read without following links, so `make` has to return
    // the end of a chain and not a link in it.
    fs::file_type kind;
};

}  // namespace

TEST_F(DocumentFilesTest, SaveRefusesWhatIsNoRegularFileAndLeavesItAlone) {
    const std::vector<Case> cases = {
        {"link to a FIFO", [](auto& dir, auto& options) { return Link(options, MakeFifo(dir / "fifo")); },
         fs::file_type::fifo},
        {"link to a directory", [](auto& dir, auto& options) { return Link(options, MakeFolder(dir / "folder")); },
         fs::file_type::directory},
        {"link to a link to a FIFO",
         [](auto& dir, auto& options) {
             const fs::path fifo = MakeFifo(dir / "fifo");
             Link(dir / "middle", fifo);
             Link(options, dir / "middle");
             return fifo;
         },
         fs::file_type::fifo},
        {"a FIFO itself", [](auto&, auto& options) { return MakeFifo(options); }, fs::file_type::fifo},
        {"a directory itself", [](auto&, auto& options) { return MakeFolder(options); }, fs::file_type::directory},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from an empty scratch folder. The data folder goes with it, so it is
        // made again before `make` puts "options.xml" inside.
        fs::remove_all(dir_);
        fs::create_directories(DataFolder());
        const fs::path kept = c.make(dir_, OptionsFile());

        CAppOptions options;
        options.saveAtExit = false;
        EXPECT_FALSE(options.Save());
        // symlink_status does not follow links, so a regular file or a link put in place of the
        // FIFO or directory would show here as a different type.
        EXPECT_EQ(fs::symlink_status(kept).type(), c.kind);
        EXPECT_TRUE(LogSinceStart().find("Refusing to write \"") != std::string::npos) << LogSinceStart();
        // The one entry is "options.xml" itself. Link targets are made in the scratch folder,
        // outside the data folder, and the iterator does not descend, so a second entry would be a
        // leftover of the refused save.
        EXPECT_EQ(std::distance(fs::directory_iterator(DataFolder()), fs::directory_iterator()), 1)
            << "no temporary file left";
    }
}

TEST_F(DocumentFilesTest, SaveThroughALinkToARegularFileReplacesThatFile) {
    fs::create_directories(DataFolder());
    kvtest::WriteFile(dir_ / "real.xml", "old");
    Link(OptionsFile(), dir_ / "real.xml");
    CAppOptions options;
    options.saveAtExit = false;
    EXPECT_TRUE(options.Save());
    // A rename onto the link's own path would replace the link and leave "real.xml" with its old
    // text, so both files are checked.
    EXPECT_TRUE(fs::is_symlink(OptionsFile()));
    EXPECT_NE(kvtest::ReadFile(dir_ / "real.xml").find("<options"), std::string::npos);
}

TEST_F(DocumentFilesTest, LoadRefusesWhatIsNoRegularFileWithoutBlocking) {
    const std::vector<Case> cases = {
        {"a FIFO itself", [](auto&, auto& options) { return MakeFifo(options); }, fs::file_type::fifo},
        {"link to a FIFO", [](auto& dir, auto& options) { return Link(options, MakeFifo(dir / "fifo")); },
         fs::file_type::fifo},
        {"link to a device", [](auto&, auto& options) { return Link(options, "/dev/null"); },
         fs::file_type::character},
        {"a directory itself", [](auto&, auto& options) { return MakeFolder(options); }, fs::file_type::directory},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_);
        fs::create_directories(DataFolder());
        const fs::path kept = c.make(dir_, OptionsFile());

        // Opening a FIFO for reading normally waits for a writer, so the load runs on its own
        // thread. launch::async is needed because a deferred task would not start until get(), and
        // wait_for would never report it ready.
        auto load = std::async(std::launch::async, [] {
            CAppOptions options;
            options.saveAtExit = false;
            return options.Load();
        });
        if (load.wait_for(10s) != std::future_status::ready) {
            // A reader blocked on the FIFO is let go, so the test can report it.
            const int writer = open(kept.c_str(), O_WRONLY | O_NONBLOCK);
            if (writer >= 0) close(writer);
            FAIL() << "Load blocked";
        }
        EXPECT_FALSE(load.get());
        EXPECT_EQ(fs::symlink_status(kept).type(), c.kind);
        EXPECT_TRUE(LogSinceStart().find("Refusing to read \"") != std::string::npos) << LogSinceStart();
    }
}
