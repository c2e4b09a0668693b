#pragma once
// Opening things "with the shell": web links in the user's browser, folders in the file manager,
// and starting other programs. Every request is an argument vector run without a shell, so no
// text of a link or path is ever read as a command. Any thread; nothing waits for the program.
//
//   if (platform::ui::OpenLink(url) == platform::ui::ShellResult::kRefused) ... log it
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace platform::ui {

// What is started: an absolute program path and its arguments.
struct ShellCommand {
    std::filesystem::path program;
    std::vector<std::string> args;
    // > 0: the start also fails when the program ends in failure this soon (a launcher that
    // finds nothing to open with); the start waits that long at most.
    uint32_t failureWatchMs = 0;
    bool operator==(const ShellCommand&) const = default;
};

// Starts the commands (the real one detaches them; tests install RecordingShell).
class IShell {
public:
    virtual ~IShell() = default;
    // True once the program runs.
    virtual bool Start(const ShellCommand& command) = 0;
};

IShell& GetShell();
// Installs a replacement; null restores the real one. The caller keeps it alive while installed.
void SetShell(IShell* shell);

enum class ShellResult { kOpened, kRefused, kFailed };

// The program that opens links and folders with the user's preferred application.
inline constexpr const char* kXdgOpen = "/usr/bin/xdg-open";

// True for "http://" or "https://" (any case) followed by a host.
bool IsWebLink(const std::string& url);
// Web links only; anything else (file:, javascript:, a bare path ...) is refused unopened.
ShellResult OpenLink(const std::string& url);
// An existing folder (absolute path); anything else is refused.
ShellResult OpenFolder(const std::filesystem::path& folder);
// An absolute program path with its arguments; a relative path is refused.
ShellResult StartProgram(const std::filesystem::path& program, const std::vector<std::string>& args);

}  // namespace platform::ui
