/*
 * Checks links, folders and program paths and starts them through the installed shell, or through
 * the detaching one when none is installed. A request that fails its check returns kRefused before
 * a shell is asked, while kFailed means that Start returned false.
 */
#include "platform/ui/shell.h"

#include <atomic>
#include <cctype>

#include "platform/sys/run_program.h"

namespace platform::ui {

namespace {

class DetachingShell final : public IShell {
public:
    bool Start(const ShellCommand& command) override {
        return sys::StartDetachedProgram(command.program, command.args, command.failureWatchMs);
    }
};

DetachingShell g_detaching;
std::atomic<IShell*> g_shell{nullptr};

bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        // The cast matters because tolower is undefined for negative values, which a plain char
        // can hold.
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    }
    return true;
}

ShellResult Run(const ShellCommand& command) {
    return GetShell().Start(command) ? ShellResult::kOpened : ShellResult::kFailed;
}

}  // namespace

IShell& GetShell() {
    IShell* shell = g_shell.load();
    return shell ? *shell : g_detaching;
}

void SetShell(IShell* shell) { g_shell = shell; }

bool IsWebLink(const std::string& url) {
    size_t hostStart = 0;
    if (StartsWithNoCase(url, "http://"))
        hostStart = 7;
    else if (StartsWithNoCase(url, "https://"))
        hostStart = 8;
    else
        return false;
    if (hostStart >= url.size() || url[hostStart] == '/') return false;
    // No control characters or blanks: they never belong in a link and could confuse a viewer.
    for (const char c : url) {
        // Compared as unsigned, so that bytes from 0x80 up do not turn negative and count as
        // control characters.
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return false;
    }
    return true;
}

ShellResult OpenLink(const std::string& url) {
    if (!IsWebLink(url)) return ShellResult::kRefused;
    return Run({kXdgOpen, {url}});
}

ShellResult OpenFolder(const std::filesystem::path& folder) {
    std::error_code error;
    // With the error_code overload a missing or unreadable path gives false instead of an
    // exception.
    if (!folder.is_absolute() || !std::filesystem::is_directory(folder, error)) return ShellResult::kRefused;
    return Run({kXdgOpen, {folder.string()}});
}

ShellResult StartProgram(const std::filesystem::path& program, const std::vector<std::string>& args) {
    if (program.empty() || !program.is_absolute()) return ShellResult::kRefused;
    return Run({program, args});
}

}  // namespace platform::ui
