/*
 * Runs the plug-in manager on real shared modules copied into a temporary folder, and checks what
 * gets loaded, in which order, what is logged and which calls the modules receive. Each fixture
 * test installs modules first, then lets a manager load them, and compares two records afterwards:
 * the log text written since set-up, and a journal file to which the modules append a line per
 * call. A manager still alive has not yet released its plug-ins, so where a test reads the journal
 * decides which release lines it can find. The last two tests need no modules and check the
 * default folders and the text conversion directly.
 */
#include "video/sources/plugins/plugin_manager.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/tools/wait_for.h"

using kestrava::plugin::CImagePlugin;
using kestrava::plugin::CPluginManager;
using kestrava::plugin::CWebPlugin;
using kestrava::plugin::IPluginInstance;
namespace fs = std::filesystem;

namespace {

// Two plug-in folders of its own (the user's and the program's, not yet made), the test modules
// copied in by name, and the journal the modules write their calls to.
struct PluginFolders : ::testing::Test {
    fs::path root;
    fs::path user;
    fs::path program;
    fs::path journal;
    // Length of the log text when the test began. log() cuts there, so messages of earlier tests
    // can't satisfy or spoil a check.
    size_t logStart = 0;

    void SetUp() override {
        // mkdtemp writes the chosen name over the six X characters, so this must be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/kv-plugins-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        user = root / "user";
        program = root / "program";
        journal = root / "journal";
        // The modules look the variable up at each call they journal, so it has to be set before
        // the first load and stay set until the last release. Managers are locals of the test
        // bodies and are gone before TearDown clears it.
        setenv("KV_PLUGIN_JOURNAL", journal.c_str(), 1);
        logStart = kvtest::LogText().size();
    }
    void TearDown() override {
        unsetenv("KV_PLUGIN_JOURNAL");
        fs::remove_all(root);
    }

    // Copies test module <module>.so into the folder as <as>.so; the path of the copy.
    fs::path install(const fs::path& folder, const std::string& module, std::string as = "") {
        fs::create_directories(folder);
        const fs::path target = folder / ((as.empty() ? module : as) + ".so");
        // Without an overwrite option copy_file throws when the target exists, so one name can be
        // installed just once per folder.
        fs::copy_file(fs::path(KV_TEST_PLUGIN_DIR) / (module + ".so"), target);
        return target;
    }
    std::string log() const { return kvtest::LogText().substr(logStart); }
    // Before the first journalled call there is no file; the stream then fails to open and the
    // list comes back empty, which is what the cases expecting no calls compare with.
    std::vector<std::string> calls() const {
        std::vector<std::string> lines;
        std::ifstream in(journal);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    // Requiring the line end rejects a message that continues after the given text. The start is
    // left open, so anything may precede it on the line.
    bool logHas(const std::string& line) const { return log().find(line + "\r\n") != std::string::npos; }
};

TEST_F(PluginFolders, LoadsEachFolderInOrderSortedByNameAndSkipsMissingFolders) {
    install(program, "web", "a_web");
    install(user, "image_bgr", "a_bgr");
    // Copies of one plug-in: tried in name order, and only the first is kept. A folder listing
    // comes back in no particular order, so eight names make a lucky order unlikely.
    for (const char* name : {"b1", "b2", "b3", "b4", "b5", "b6", "b7", "b8"}) install(user, "image", name);
    // The missing folder comes first, so the scan has to get past it to find anything. The
    // program's folder was filled first but is listed last, which shows that the list sets the
    // order.
    CPluginManager manager({root / "missing", user, program});
    // Ten files are tried and three kept: a_bgr, b1 and a_web. The other seven b files repeat the
    // plug-in b1 already supplied.
    ASSERT_EQ(manager.loadPlugins(), 3);
    std::vector<std::string> names;
    for (int32_t i = 0; i < manager.getPluginCount(); ++i) names.push_back(manager.getPlugin(i)->getPluginName());
    EXPECT_EQ(names, (std::vector<std::string>{"BGR", "Test plugin", "Web"}));
    EXPECT_EQ(manager.getPlugin(1)->getPath(), (user / "b1.so").string());
    std::vector<std::string> tried;
    std::istringstream lines(log());
    for (std::string line; std::getline(lines, line);) {
        const size_t at = line.find("Loading plugin \"");
        // The searched text is 16 characters long, so the path starts at + 16. getline leaves the
        // \r, so the closing quote and \r are 2 more to drop: for an 8-character path at 0 the
        // line has 26 characters, and 26 - 18 = 8.
        if (at != std::string::npos) tried.push_back(fs::path(line.substr(at + 16, line.size() - at - 18)).filename());
    }
    // Rejected duplicates are listed too, as the message comes before the attempt. a_web.so is
    // last although it sorts before b1.so: names are sorted within a folder, not across folders.
    EXPECT_EQ(tried, (std::vector<std::string>{"a_bgr.so", "b1.so", "b2.so", "b3.so", "b4.so", "b5.so", "b6.so",
                                               "b7.so", "b8.so", "a_web.so"}))
        << log();
    const std::string first = (user / "a_bgr.so").string();
    EXPECT_TRUE(logHas("Successfully loaded \"" + first + "\"")) << log();
    EXPECT_EQ(log().find("missing"), std::string::npos);
}

TEST_F(PluginFolders, KindsAndExportsOfLoadedPlugins) {
    install(user, "image");
    install(user, "web");
    CPluginManager manager({user});
    ASSERT_EQ(manager.loadPlugins(), 2);
    IPluginInstance* image = manager.getPlugin(0);
    auto* picture = dynamic_cast<CImagePlugin*>(image);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(image->getType(), 1);
    EXPECT_EQ(image->getPluginId(), "test-plugin-id");
    EXPECT_EQ(image->getPluginProvider(), "Kestrava tests");
    const kestrava::plugin::Version version = image->getPluginVersion();
    EXPECT_EQ((std::vector<int>{version.major, version.minor, version.patch}), (std::vector<int>{1, 0, 0}));
    EXPECT_EQ(picture->getSourceName(), "Test picture");
    EXPECT_EQ(picture->getImageFormat(), 1);
    int32_t width = 0, height = 0;
    picture->getSourceSize(width, height);
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 48);
    // image.so sorts before web.so, so the web plug-in has index 1.
    auto* web = dynamic_cast<CWebPlugin*>(manager.getPlugin(1));
    ASSERT_NE(web, nullptr);
    EXPECT_EQ(web->getUrl(), "https://example.org/page");
    image->init();
    // Loading calls onLoad but not init; the single init line comes from the explicit call above,
    // and the web plug-in has none.
    EXPECT_EQ(calls(), (std::vector<std::string>{"onLoad Test plugin", "onLoad Web", "init Test plugin"}));
}

TEST_F(PluginFolders, ModulesThatAreNoPluginsAreLoggedAndPassedOver) {
    struct Case {
        const char* module;  // empty: a text file named .so; "link": a broken link
        const char* error;
        std::vector<std::string> calls;  // the events group was bound: onLoad, then release
    } const cases[] = {
        {"no_plugin_id_export", "One or more plugin functionality is missing.", {}},
        {"wrong_plugin_id", "Plugin interface ID is invalid.", {}},
        {"no_on_unload", "One or more events functionality is missing.", {}},
        {"wrong_events_id", "Events interface ID is invalid.", {}},
        {"wrong_source_id", "Source interface ID is invalid.", {"onLoad Test plugin", "release Test plugin"}},
        {"no_set_data_callback", "One or more image source functionality is missing.",
         {"onLoad Test plugin", "release Test plugin"}},
        {"wrong_image_id", "Image source interface ID is invalid.", {"onLoad Test plugin", "release Test plugin"}},
        {"wrong_web_id", "Web source interface ID is invalid.", {"onLoad Test plugin", "release Test plugin"}},
        {"", "Can't load module: ", {}},
        {"link", "Can't load module: ", {}},
    };
    for (const Case& c : cases) {
        const std::string module = c.module;
        fs::path path = user / (module.empty() ? "text.so" : module + ".so");
        // The text file and the link don't go through install(), which would otherwise make the
        // folder.
        fs::create_directories(user);
        if (module.empty())
            std::ofstream(path) << "not a module";
        else if (module == "link")
            fs::create_symlink(root / "gone.so", path);
        else
            install(user, module);
        // Starts each case with an empty journal; removing a file that isn't there is no error.
        fs::remove(journal);
        CPluginManager manager({user});
        EXPECT_FALSE(manager.loadPlugin(path.string())) << module;
        EXPECT_EQ(manager.getPluginCount(), 0) << module;
        // log() still holds the earlier cases' messages. The path in the searched text tells them
        // apart, as each case uses its own file name.
        EXPECT_NE(log().find("Error loading \"" + path.string() + "\": " + c.error), std::string::npos)
            << module << "\n" << log();
        // The manager is still alive here, so a release line comes from the failed load itself and
        // not from the destructor.
        EXPECT_EQ(calls(), c.calls) << module;
        // Removes the link itself, not its target. The folder must be empty again, since the final
        // loadPlugins() expects to find one plug-in.
        fs::remove(path);
    }
    // The next file still loads.
    install(user, "image");
    CPluginManager manager({user});
    EXPECT_EQ(manager.loadPlugins(), 1);
}

TEST_F(PluginFolders, ADlopenFailureCarriesTheLoadersReason) {
    fs::create_directories(user);
    const fs::path path = user / "text.so";
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the manager opens the file.
    std::ofstream(path) << "not a module";
    CPluginManager manager({user});
    manager.loadPlugins();
    // dlerror names the file and why it is refused.
    EXPECT_NE(log().find("Error loading \"" + path.string() + "\": Can't load module: " + path.string() + ":"),
              std::string::npos)
        << log();
}

TEST_F(PluginFolders, AnotherTypeIsPassedOverWithoutAMessage) {
    const fs::path path = install(user, "type3");
    CPluginManager manager({user});
    EXPECT_EQ(manager.loadPlugins(), 0);
    EXPECT_TRUE(logHas("Loading plugin \"" + path.string() + "\""));
    EXPECT_EQ(log().find("Error"), std::string::npos) << log();
    EXPECT_EQ(log().find("Successfully"), std::string::npos) << log();
    // Not even onLoad is journalled, so the type is judged before the plug-in gets any event.
    EXPECT_EQ(calls(), std::vector<std::string>{});
}

TEST_F(PluginFolders, TheUsersCopyWinsOverTheProgramsCopyOfTheSameVersion) {
    const fs::path mine = install(user, "image");
    install(program, "image");
    CPluginManager manager({user, program});
    ASSERT_EQ(manager.loadPlugins(), 1);
    // Both copies journal the same name, so only the path shows which one was kept.
    EXPECT_EQ(manager.getPlugin(0)->getPath(), mine.string());
    EXPECT_TRUE(logHas("Plugin \"Test plugin\" already added. Skipping.")) << log();
    // The copy was built (onLoad) and destroyed again (release).
    EXPECT_EQ(calls(), (std::vector<std::string>{"onLoad Test plugin", "onLoad Test plugin", "release Test plugin"}));
}

TEST_F(PluginFolders, AnotherVersionOfTheSamePluginLoadsToo) {
    install(user, "image");
    install(program, "image_next_version");
    CPluginManager manager({user, program});
    // The same plug-in in another version is no duplicate: the version counts in the comparison.
    EXPECT_EQ(manager.loadPlugins(), 2);
    EXPECT_EQ(log().find("already added"), std::string::npos) << log();
}

TEST_F(PluginFolders, GetPluginOutsideTheListIsNull) {
    install(user, "image");
    CPluginManager manager({user});
    ASSERT_EQ(manager.loadPlugins(), 1);
    EXPECT_NE(manager.getPlugin(0), nullptr);
    EXPECT_EQ(manager.getPlugin(1), nullptr);
    EXPECT_EQ(manager.getPlugin(-1), nullptr);
}

TEST_F(PluginFolders, UnloadReleasesInLoadOrderOnceAndReloadStartsAfresh) {
    install(user, "image_bgr", "a");
    install(user, "web", "b");
    {
        CPluginManager manager({user});
        ASSERT_EQ(manager.loadPlugins(), 2);
        // Loading again unloads first.
        ASSERT_EQ(manager.loadPlugins(), 2);
        manager.unloadAll();
        EXPECT_EQ(manager.getPluginCount(), 0);
        manager.unloadAll();
    }  // the destructor finds nothing left
    // Two rounds of load and release, each releasing in load order rather than in reverse. The
    // second unloadAll() and the destructor add no lines.
    EXPECT_EQ(calls(), (std::vector<std::string>{"onLoad BGR", "onLoad Web", "release BGR", "release Web", "onLoad BGR",
                                                 "onLoad Web", "release BGR", "release Web"}));
}

TEST_F(PluginFolders, TheDestructorReleasesWhatIsLoaded) {
    install(user, "image");
    {
        // The inner scope ends the manager's life before the journal is read; otherwise the
        // release line would not be there yet.
        CPluginManager manager({user});
        ASSERT_EQ(manager.loadPlugins(), 1);
    }
    EXPECT_EQ(calls(), (std::vector<std::string>{"onLoad Test plugin", "release Test plugin"}));
}

TEST(PluginFoldersByDefault, TheUsersDataFolderThenTheProgramsFolder) {
    const std::vector<fs::path> folders = kestrava::plugin::DefaultPluginFolders();
    ASSERT_EQ(folders.size(), 2u);
    // Needs XDG_DATA_HOME to be set for the test process, as a path can't be built from a null
    // pointer.
    EXPECT_EQ(folders[0], fs::path(getenv("XDG_DATA_HOME")) / "Kestrava" / "plugins");
    // The link resolves to the running executable, so the folder depends on where the program
    // lies, not on the working directory.
    EXPECT_EQ(folders[1], fs::canonical("/proc/self/exe").parent_path() / "plugins");
}

TEST(PluginText, NullMalformedAndOverlongTextsAreSafe) {
    using kestrava::plugin::ReadPluginText;
    EXPECT_EQ(ReadPluginText(nullptr), "");
    // UTF-16 becomes UTF-8: the accented letter takes two bytes, and the surrogate pair becomes
    // one four-byte character.
    EXPECT_EQ(ReadPluginText(u"Caf\u00e9 \U0001F3A5"), "Caf\xC3\xA9 \xF0\x9F\x8E\xA5");
    const char16_t lone[] = {u'a', char16_t(0xDC00), 0};
    // One unpaired surrogate empties the whole text; the valid letter before it is not kept.
    EXPECT_EQ(ReadPluginText(lone), "");
    std::u16string longText(kestrava::plugin::kMaxPluginText + 10, u'x');
    // Each x is one UTF-16 unit and one UTF-8 byte, so the byte count equals the limit in units.
    EXPECT_EQ(ReadPluginText(longText.c_str()).size(), kestrava::plugin::kMaxPluginText);
    // A pair cut in two at the limit is left out whole.
    std::u16string pairAtLimit(kestrava::plugin::kMaxPluginText - 1, u'x');
    pairAtLimit += u"\U0001F3A5";
    // The pair's first half is the last unit within the limit and its second half lies beyond it.
    // Just the x characters remain, one fewer than the limit.
    EXPECT_EQ(ReadPluginText(pairAtLimit.c_str()).size(), kestrava::plugin::kMaxPluginText - 1);
}

}  // namespace
