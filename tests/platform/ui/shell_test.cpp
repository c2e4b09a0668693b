// Opening links, folders and programs: the argument vectors asked for, and what is refused.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/sys/run_program.h"
#include "platform/ui/recording_shell.h"
#include "tests/tools/wait_for.h"

using namespace platform::ui;

namespace {

TEST(Shell, WebLinksOpenWithXdgOpenAsOneArgument) {
    RecordingShell shell;
    // Characters that a shell would interpret must come through unchanged, in a single argument.
    const std::string tricky = "https://example.org/a?b=1&c=$(reboot);'x'";
    EXPECT_EQ(OpenLink("http://example.org/help/"), ShellResult::kOpened);
    EXPECT_EQ(OpenLink(tricky), ShellResult::kOpened);
    // The scheme is recognised in any case, and the link is passed on as it was typed, not
    // lowered.
    EXPECT_EQ(OpenLink("HTTPS://EXAMPLE.ORG"), ShellResult::kOpened);
    const std::vector<ShellCommand> expected = {
        {kXdgOpen, {"http://example.org/help/"}}, {kXdgOpen, {tricky}}, {kXdgOpen, {"HTTPS://EXAMPLE.ORG"}}};
    EXPECT_EQ(shell.Commands(), expected);
}

TEST(Shell, AnythingButAWebLinkIsRefusedUnopened) {
    RecordingShell shell;
    // Besides other schemes, the list covers links without a host, a space or a newline inside the
    // link, the empty string, and text that begins like a command option.
    for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "/usr/bin/xterm", "ftp://example.org",
                            "http://", "https:///path", "http://exa mple.org", "http://a\nb", "", "-e http://x"}) {
        EXPECT_EQ(OpenLink(url), ShellResult::kRefused) << url;
    }
    // Refusal comes before the launch, so not even a failed attempt is recorded.
    EXPECT_TRUE(shell.Commands().empty());
}

TEST(Shell, FoldersMustExistAndProgramsMustBeAbsolute) {
    RecordingShell shell;
    const auto folder = std::filesystem::temp_directory_path();
    EXPECT_EQ(OpenFolder(folder), ShellResult::kOpened);
    EXPECT_EQ(OpenFolder(folder / "no-such-folder-here"), ShellResult::kRefused);
    EXPECT_EQ(OpenFolder("relative/folder"), ShellResult::kRefused);
    EXPECT_EQ(StartProgram("/usr/bin/tail", {"-f", "/tmp/a log.txt"}), ShellResult::kOpened);
    EXPECT_EQ(StartProgram("tail", {"-f"}), ShellResult::kRefused);
    // From here the recorder reports that launching failed. That gives kFailed, unlike kRefused,
    // and the command is still recorded because it was attempted.
    shell.SetAnswer(false);
    EXPECT_EQ(OpenLink("https://example.org"), ShellResult::kFailed);
    // Six calls were made, but only the three that passed the checks appear; the refused ones
    // leave no entry.
    const std::vector<ShellCommand> expected = {{kXdgOpen, {folder.string()}},
                                                {"/usr/bin/tail", {"-f", "/tmp/a log.txt"}},
                                                {kXdgOpen, {"https://example.org"}}};
    EXPECT_EQ(shell.Commands(), expected);
}

TEST(Shell, DetachedProgramRunsOnItsOwnAndMissingOnesFail) {
    const auto marker = std::filesystem::temp_directory_path() / ("kv-shell-" + std::to_string(getpid()));
    // A marker left by an earlier run would make the wait below succeed without the program having
    // run.
    std::filesystem::remove(marker);
    ASSERT_TRUE(platform::sys::StartDetachedProgram("/usr/bin/touch", {marker.string()}));
    // The start does not wait for the program to finish, so its effect is polled for.
    EXPECT_TRUE(kvtest::WaitUntil([&] { return std::filesystem::exists(marker); }, std::chrono::seconds(4)));
    std::filesystem::remove(marker);
    EXPECT_FALSE(platform::sys::StartDetachedProgram("/usr/bin/no-such-program-here", {}));
    // The same program by its bare name fails: the path must be absolute, and no search is made
    // for it.
    EXPECT_FALSE(platform::sys::StartDetachedProgram("touch", {marker.string()}));
}

}  // namespace
