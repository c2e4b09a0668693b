/*
 * Creates a temporary folder and points HOME and three XDG variables at it. Point() notes each old
 * value before it overwrites it, and the destructor puts the values back and deletes the tree. The
 * environment belongs to the whole process, so an instance must exist before the tested code looks
 * up its folders, and nested instances must end in reverse order.
 */
#pragma once
// A fresh HOME and XDG tree for one test, restored afterwards.
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

class AppTestHome {
public:
    AppTestHome() {
        char pattern[] = "/tmp/kv-app-test-XXXXXX";
        if (mkdtemp(pattern)) root_ = pattern;
        Point("HOME", root_);
        Point("XDG_DATA_HOME", root_ / ".local/share");
        Point("XDG_CONFIG_HOME", root_ / ".config");
        Point("XDG_RUNTIME_DIR", root_ / "run");
        std::filesystem::create_directories(root_ / "run");
        std::filesystem::permissions(root_ / "run", std::filesystem::perms::owner_all);
    }
    ~AppTestHome() {
        for (const auto& [name, value] : saved_) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        // With an error code a failed removal is ignored, where the throwing form would end the
        // process from this destructor.
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    const std::filesystem::path& Root() const { return root_; }
    std::filesystem::path DataFolder() const { return root_ / ".local/share/Kestrava"; }

private:
    void Point(const char* name, const std::filesystem::path& value) {
        const char* old = getenv(name);
        // Keeps unset apart from empty, so that the destructor removes a variable that did not
        // exist before.
        saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        setenv(name, value.c_str(), 1);
    }
    std::filesystem::path root_;
    std::map<std::string, std::optional<std::string>> saved_;
};
